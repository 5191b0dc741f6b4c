#pragma once
// The root context: a stack of screens (its children, last one on top). Only the top screen is
// ticked and drawn; finished screens are retired (and deleted when they ask for it), screens
// are told when they are covered and uncovered, Escape and the skip keys end the top screen,
// and the mouse pointer, the screen wipe and the frame-rate counter are drawn above it. With no
// screen left it raises quitRequested.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Context.h"
#include "engine/ObjectLink.h"

class MousePointer;
class ScreenWipe;
class VertexBuffer;

class ContextManager : public Context {
  QOV_DECLARE_CLASS(ContextManager)
public:
  enum { KEY_ESCAPE = 1, FRAME_GRAPH_SIZE = 512, CONFIRM_NONE = -1, CONFIRM_YES = 0 };

  // The pointer layer with its MousePointer (when the "mousePointer" texture is registered) and
  // the overlay layer with the ScreenWipe.
  ContextManager();
  // Deletes both layers; the screens are unlinked, not deleted.
  ~ContextManager() override;

  QovBase* findUnderPointer(int& n) override;
  void tickContents(double time, double dt) override;
  void renderContents() override;

  // Clears the context's bDone and appends it as the top screen of the next tick.
  void addContext(Context* context);
  // The last child; null when none.
  Context* getTopContext();

  uint8_t quitRequested = 0;
  Context* pointerLayer = nullptr;
  MousePointer* mousePointer = nullptr;
  Context* overlayLayer = nullptr;
  ScreenWipe* screenWipe = nullptr;
  // The context that last received onEnter; cleared when it dies, however it is deleted (no
  // owner: the manager needs no event for it).
  ObjectLink enteredContext{nullptr};
  Context* topContext = nullptr;  // set at the start of each tick
  float displayedFrameRate = 0.0f;
  // The counter's text, formatted when the shown rate is refreshed.
  std::string frameRateText;
  double nextFrameRateRefresh = 0.0;
  int32_t confirmAnswer = CONFIRM_NONE;
  // The last FRAME_GRAPH_SIZE real frame rates, newest at frameGraphHead - 1.
  float frameGraph[FRAME_GRAPH_SIZE] = {};
  int32_t frameGraphHead = 0;
  // The graph's line strip and its target line, made on first use and kept.
  std::unique_ptr<VertexBuffer> frameGraphLine;
  std::unique_ptr<VertexBuffer> frameTargetLine;

private:
  void retireDoneContexts();
  void enterTopContext();
  void handleEscape();
  void openConfirmDialog();
  void handleSkip();
  void handleConfirmAnswer();
  void renderFrameRate();
  int frameRateDrop() const;
  void renderFrameGraph();
};
