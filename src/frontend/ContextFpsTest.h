#pragma once
// The network wizard's speed test: for three seconds a particle burst runs as load while the
// engine's real frame rate is averaged; "NEXT" (to the network configuration page) becomes
// usable only when the average reaches 20 frames per second.
#include <cstdint>

#include "frontend/ContextMenuScreen.h"

class MenuItemButton;
class MessageViewer;
class ProgressBar;

class ContextFpsTest : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextFpsTest)
public:
  enum { STATE_MEASURING = 1, STATE_FINISHED = 2 };
  static constexpr double TEST_DURATION = 3.0;
  static constexpr double REQUIRED_FPS = 20.0;
  static constexpr int TEXT_FAILED = 456;

  ContextFpsTest();
  ~ContextFpsTest() override;

  void tickContents(double time, double dt) override;

  MessageViewer* messageViewer = nullptr;
  MenuItemButton* nextButton = nullptr;
  ProgressBar* progressBar = nullptr;
  float frameRateSum = 0.0f;
  int32_t frameCount = 0;

private:
  void measure();
  void finish();
};
