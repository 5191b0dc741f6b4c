#pragma once
// Common frame of the wave builders: the controller they fill, the spawner that makes every
// object, the view's integer half extents (hw, hh) read from the graphics device when the builder
// is made, the shared random draws, and the message lines (3.0 s each).
#include <cstdint>
#include <string>

#include "game/EnemySpawner.h"

class GameController;

class WaveBuilder {
public:
  static constexpr float MESSAGE_SECONDS = 3.0f;

  WaveBuilder(GameController* controller, EnemySpawner& spawner);

  // The view size in pixels (800 x 600 without a graphics device).
  static int screenWidth();
  static int screenHeight();
  // The body skin of the next group: +3, and 1 once it reaches 24 (0, 3, ..., 21, 1, 4, ...).
  static int32_t nextSkin(int32_t skin) { return skin + 3 >= 24 ? 1 : skin + 3; }

protected:
  // Synchronised random float in [0, a) and integer in [0, n).
  float getF(float a) const;
  int32_t getI(int32_t n) const;
  // One message line for 3.0 s: the text id's text when id >= 1, else the text.
  void message(int line, int textId, const std::string& text = std::string()) const;
  // "Wave %d" with the wave number.
  std::string waveNumberText() const;
  // Line 1 "Wave %d", line 2 the wave's own text.
  void standardOpening(int textId) const;
  void zoneBanner(float x, float y, float width, bool bSafe) const;

  GameController* gc;
  EnemySpawner& spawn;
  float hw, hh;  // integer halves of the view size
  float W, H;    // the view size
};
