#pragma once
// Base of every screen, scene and overlay: a QovBase with its own clamped clock, optional
// duration, background and foreground objects, its own camera and a pointer position in its
// world. While ticked or rendered it is qov->currentContext.
#include <cstdint>

#include "engine/QovBase.h"
#include "engine/Camera.h"
#include "engine/Vec3.h"

class Context : public QovBase {
  QOV_DECLARE_CLASS(Context)
public:
  Context();
  ~Context() override;

  // The arguments are not used: a context keeps its own clock.
  void tick(double time, double dt) override;
  void render() override;
  virtual void frameTick(double time, double dt);
  virtual void frameRender();
  virtual void onEnter(bool bFirstTime);
  virtual void onExit(bool bDone);
  virtual void tickContents(double time, double dt);
  virtual void renderContents();
  // pointer from the input service's pointer on the plane z = 0.
  void updatePointer();

  uint8_t bDone = 0;
  uint8_t bDeleteWhenDone = 0;
  uint8_t bEscapeEnds = 1;
  uint8_t bSkipKeysEnd = 0;
  uint8_t bConfirmEscape = 0;
  uint8_t bPointerVisible = 1;
  uint8_t bNoIdleTimeout = 0;
  double duration = 0.0;
  uint32_t clearColor = 0;
  QovBase* background = nullptr;
  QovBase* foreground = nullptr;
  QovBase* managerObject = nullptr;
  double time = 0.0;
  double dt = 0.0;
  double timeScale = 1.0;
  Vec3 pointer;
  Vec3 prevPointer;
  Vec3 pointerDelta;
  Camera* camera = nullptr;
  uint8_t bFirstEnter = 1;

private:
  void advanceClock();
};
