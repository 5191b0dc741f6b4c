#pragma once
// Base of the story scenes: a stage for the figures (drawn through the scene's CameraMover), a
// fixed text context with three narrator lines at the bottom of the screen, speech bubbles, camera
// glides and the music that starts when the scene is entered. Concrete scenes build their figures
// in the constructor and run their script in tickContents, then call the Context default.
#include <string>

#include "engine/ContextBlender.h"

class CameraMover;
class Renderable;
class SoundStream;
class TextLayer;

class ContextCutscene : public ContextBlender {
public:
  ContextCutscene();
  ~ContextCutscene() override;

  // Starts pMusic (unchanged when it is already playing); nothing without it.
  void onEnter(bool bFirstTime) override;
  void onExit(bool bDone) override;

  // Queues a glide to (x, y) at the camera's current eye z; easing is a Vec3::interpolate curve.
  void moveCameraTo(float x, float y, float z, double duration, int easing);
  // Stands at (x, y) at once, dropping the queued glides.
  void jumpCameraTo(float x, float y);
  // A speech bubble 20 units above and beside pSpeaker (left and mirrored with bFlip) plus the
  // "speechBeep" sound; nothing without a speaker. A duration <= 0 times it by the text length.
  void say(const std::string& text, double duration, bool bFlip);
  // Types the "|"-separated lines of text on the narrator lines, the first piece on line
  // firstMessenger (the number of pieces when 0), each next piece one line lower.
  void narrator(const std::string& text, double duration, int firstMessenger);
  // Replaces what line `messenger` (1 bottom .. 3 top) shows; any other number is fatal.
  void narratorHelper(const std::string& text, double duration, int messenger);

  CameraMover* getCameraMover() const;
  // Whole-number halves of the display size (integer division).
  static int halfWidth();
  static int halfHeight();
  // One-off script event at T: true on the one tick with t - dt < T <= t.
  static bool isEventAt(double T, double t, double dt) { return t - dt < T && T <= t; }
  // Span [from, to): true on every tick with from <= t < to.
  static bool isInSpan(double from, double to, double t) { return from <= t && t < to; }

  SoundStream* pMusic = nullptr;
  QovBase* pStage = nullptr;
  Context* pTextContext = nullptr;
  Renderable* pSpeaker = nullptr;
  TextLayer* pMessenger1 = nullptr;
  TextLayer* pMessenger2 = nullptr;
  TextLayer* pMessenger3 = nullptr;
};
