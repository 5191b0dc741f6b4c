/*
 * Fills a wave emitter with the enemies of a planet's special waves and puts up the message lines
 * that announce them. createBoss reads everything from the BOSSES row of the current planet, while
 * createClassic picks a grid formation by wave number and its texts by planet. Both take the
 * planet from the game controller, so it must be set before either is called.
 */
#include "game/BossWaves.h"

#include "enemies/EnemyGroupLeader.h"
#include "enemies/PathEnemy.h"
#include "enemies/TimedEmitter.h"
#include "game/GameController.h"
#include "language/TextKeys.h"

namespace {

struct BossMessage {
  // A line of 0 marks an unused message slot, which createBoss skips.
  int line;
  int textId;
  float seconds;
};

// One planet's boss fight: its message lines, the boss class, how many, their x (in half
// widths, for the classes that take one) and whether the danger zone is shown.
struct BossRow {
  BossMessage messages[2];
  const char* className;
  int count;
  float x[4];
  bool bDangerZone;
};

// The row index is the planet number, so the order of the rows matters.
constexpr BossRow BOSSES[GameController::PLANETS] = {
    {{{2, TextId::BOSSDIDOZIDA, 3.0f}, {0, 0, 0.0f}}, "DidozidBoss1", 1, {0.0f}, false},
    {{{2, TextId::BOSSUCOA, 3.0f}, {9, TextId::BOSSUCOA2, 5.0f}}, "BossUfoArmed1", 1, {0.0f}, false},
    {{{2, TextId::BOSSHEN, 3.0f}, {3, TextId::BOSSHEN2, 3.0f}}, "BossMotherHen", 1, {0.0f}, false},
    {{{2, TextId::BOSSCLOTHESA, 3.0f}, {3, TextId::BOSSCLOTHESA2, 3.0f}}, "BossClothes1", 1, {0.0f}, false},
    {{{2, TextId::BOSSUCOB, 3.0f}, {3, TextId::BOSSUCOB2, 3.0f}}, "BossUfoArmed2", 1, {0.0f}, false},
    {{{2, TextId::BOSSMYSTERY1, 3.0f}, {3, TextId::BOSSMYSTERY, 3.0f}}, "SphereShip", 1, {0.0f}, true},
    {{{2, TextId::BOSSDIDOZIDB, 3.0f}, {0, 0, 0.0f}}, "DidozidBoss2", 2, {-0.5f, 0.5f}, false},
    {{{2, TextId::BOSSUCOC, 3.0f}, {3, TextId::BOSSUCOC2, 3.0f}}, "BossUfoArmed3", 1, {0.0f}, false},
    {{{2, TextId::BOSSCLOTHESB, 3.0f}, {3, TextId::BOSSCLOTHESB2, 3.0f}}, "BossClothes2", 1, {0.0f}, false},
    {{{2, TextId::BOSSDIDOZIDC, 3.0f}, {0, 0, 0.0f}}, "DidozidBoss3", 4, {-0.75f, -0.25f, 0.25f, 0.75f}, false},
    {{{2, TextId::BOSSUCOD, 3.0f}, {0, 0, 0.0f}}, "BossUfoArmed4", 1, {0.0f}, false},
    {{{2, TextId::BOSSCLOTHESC, 3.0f}, {0, 0, 0.0f}}, "BossClothes3", 1, {0.0f}, false},
    {{{2, TextId::BOSSZIDI, 3.0f}, {3, TextId::BOSSZIDI2, 3.0f}}, "BossZidiSurface", 1, {0.0f}, false},
};

}  // namespace

void BossWaves::createBoss(TimedEmitter* waveEmitter) {
  if (gc->planet < 0 || gc->planet >= GameController::PLANETS) return;
  const BossRow& row = BOSSES[gc->planet];
  for (const BossMessage& m : row.messages)
    if (m.line) gc->setMessage(m.line, m.textId, std::string(), m.seconds);
  for (int i = 0; i < row.count; i++) {
    // The table's x is a fraction of the half width: with hw = 400, the two bosses of planet 6 are
    // asked for at -200 and 200.
    waveEmitter->addCargo(spawn.boss(row.className, row.x[i] * hw));
  }
  if (row.bDangerZone) zoneBanner(0.0f, H * -0.8f * 0.5f, 100.0f, false);
}

void BossWaves::createClassic(TimedEmitter* waveEmitter) {
  // The title keys are reached by adding 0 to 5 to the first one, so each set of six must stay
  // consecutive. Planet 8 gives 2 and shares its title with planet 2.
  const int titleIndex = gc->planet % 6;
  const bool bFirstPlanet = gc->planet == 1;
  PathEnemy* group = nullptr;
  switch (gc->wave) {
    case 0:
      if (bFirstPlanet) {
        message(2, TextId::WAVESOBEGINS);
      } else {
        message(1, 0, waveNumberText());
        message(2, TextId::WAVECLASSICINVASION);
      }
      group = createGridSweep(gc->planet % 2 == 0);
      break;
    case 3:
      message(2, TextId::WAVEDOUBLE0 + titleIndex);
      if (bFirstPlanet) message(3, TextId::WAVEDOUBLEB);
      else message(1, 0, waveNumberText());
      group = createGridRows(2);
      break;
    case 6:
      message(2, TextId::WAVETREBLE0 + titleIndex);
      if (bFirstPlanet) message(3, TextId::WAVETREBLEB);
      else message(1, 0, waveNumberText());
      group = createGridColumns(3);
      break;
    default:
      // Leaves before addCargo, so no null group is handed over for a wave without a grid.
      return;
  }
  waveEmitter->addCargo(group);
}
