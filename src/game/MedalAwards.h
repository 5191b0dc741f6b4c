#pragma once
// The career medals of a solo game, judged at the end of every wave from the game controller's
// statistics of the wave, the planet and the whole game. Each medal earned adds 1 to its
// counter in the current profile (a medal can be earned again whenever its rule holds), and the
// player is told with one "Career medals awarded" bonus notice.
#include <cstdint>

class CareerStats;
class GameController;

class MedalAwards {
public:
  static constexpr int MEDAL_COUNT = 13;
  // Bonus kind of the notice that counts the medals of one award.
  static constexpr int BONUS_CAREER_MEDALS = 11;
  static constexpr int WAVES_IN_GAME = 120;

  // Bit k set when medal k is earned. The planet medals are judged only when planetDone is set
  // and the planet is not 1; the game medals only when gameDone is set.
  static uint32_t judge(const CareerStats& wave, const CareerStats& planet, const CareerStats& game,
                        int planetIndex, int difficulty, bool planetDone, bool gameDone);

  // Server side of a solo game only: adds the earned medals to the current profile's counters
  // and gives the solo player the notice.
  static void awardMedals(GameController* gc, bool planetDone, bool gameDone);
  // Sets the game controller's medal hook.
  static void installHooks();
};
