#pragma once
// Base of the screens the game's root shows in place of the game world (pause screen, cut-scene
// stacks). Notices Escape and its own end and, on the network tick, asks the server to close it
// on every machine; input in its first 0.75 s that would close it is dropped.
#include "engine/Context.h"

class ContextOverlay : public Context {
  QOV_DECLARE_CLASS(ContextOverlay)
public:
  static constexpr double GRACE_TIME = 0.75;
  static constexpr int KEY_ESCAPE = 1;

  ContextOverlay();
  ~ContextOverlay() override;

  void onEnter(bool bFirstTime) override;
  void onExit(bool bDone) override;
  void tickContents(double time, double dt) override;

  // Whether the root object's chat entry is open (then Escape and the skip keys do nothing).
  static bool isChatOpen();
  // The front end's screen fade (value and target, 0 clear .. 1 black); null without one.
  static void setScreenFade(float value, float target);
  static void setScreenFadeTarget(float target);

  bool bSkip = false;

private:
  void requestCloseOnNetTick();
};
