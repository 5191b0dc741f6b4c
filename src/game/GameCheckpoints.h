#pragma once
// Progress checkpoints of a solo game and the record of its end. A wave checkpoint is taken
// after every wave and a planet checkpoint when a planet is finished; both live in the root
// object and in the current profile's save-game files. A restarted game takes the wave
// checkpoint before the planet one; a saved game whose contents are out of range is discarded
// like a damaged file. At the end of a game its statistics go into the career and its score into
// the high-score table.
#include <cstdint>

class GameController;
class Packet;

class GameCheckpoints {
public:
  enum { WAVE = 0, PLANET = 1 };

  // The checkpoint step after a wave (server side, solo game only); planetStart: the wave just
  // finished was a planet's last, so a planet checkpoint is taken too. Nothing when the prologue
  // has just ended.
  static void saveCheckpoint(GameController* gc, bool planetStart);

  // The end of a solo game (server side): mission counters and the last roll-up, the career
  // statistics unless cheats were used, the high-score row (signed without cheats), and the
  // checkpoints that no longer apply (wave always, planet when completed).
  static void recordGameEnd(GameController* gc, bool completed);

  // The current profile's save game of a kind as a packet positioned for reading, or null when
  // there is none, it is damaged or its contents are out of range (one WARNING line).
  static Packet* loadSavegame(int kind);

  // Whether a save game's bytes hold a controller part, a player part and a ship part that a
  // game can continue from.
  static bool isPlayable(int kind, const uint8_t* bytes, int size);

  // Sets the root's save-game loader and the controller's checkpoint and game-end hooks.
  static void installHooks();

private:
  static void writeCheckpoint(GameController* gc, int kind, const char* what, int32_t number);
};
