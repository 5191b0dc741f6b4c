#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/ExhaustSpaceship.h"
#include "effects/Explosion.h"
#include "effects/SpeechBubble.h"
#include "engine/BasicLinkIterator.h"
#include "engine/ErrorManager.h"
#include "engine/RuntimeClassManager.h"
#include "frontend/ProfileData.h"
#include "game/GameController.h"
#include "game/GameFlow.h"
#include "game/MedalAwards.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "graphics/FloatingLabel.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "support/NetFixture.h"
#include "support/SessionVisuals.h"
#include "support/TestEngine.h"
#include "weapons/Weapon.h"

namespace {

TEST(PlayerObjectTest, DeathLowersTheFirepower) {
  struct Case {
    int before, after;
  };
  for (const Case& c : {Case{10, 5}, Case{20, 15}, Case{3, 1}, Case{1, 0}, Case{0, 0}})
    EXPECT_EQ(PlayerObject::firepowerAfterDeath(c.before), c.after) << c.before;
}

TEST(PlayerObjectTest, AWeakerRecoilDoesNotInterruptAStrongerOne) {
  TestEngine engine;
  PlayerObject ship;
  ship.local_applyRecoil(-256.0f, 1.0f);
  ship.recoilTime = 0.5f;
  ship.local_applyRecoil(-100.0f, 2.0f);  // weaker: ignored
  EXPECT_FLOAT_EQ(ship.recoilStrength, -256.0f);
  EXPECT_FLOAT_EQ(ship.recoilTime, 0.5f);
  ship.local_applyRecoil(256.0f, 3.0f);  // as strong: restarts
  EXPECT_FLOAT_EQ(ship.recoilStrength, 256.0f);
  EXPECT_FLOAT_EQ(ship.recoilTime, 1.0f);
  EXPECT_FLOAT_EQ(ship.recoilRate, 3.0f);
  ship.recoilTime = 0.0f;  // finished: any strength starts
  ship.local_applyRecoil(-10.0f, 1.0f);
  EXPECT_FLOAT_EQ(ship.recoilStrength, -10.0f);
}

TEST(PlayerObjectTest, PlayfieldBoundsComeFromTheLogicalScreen) {
  TestEngine engine;
  PlayerObject ship;
  EXPECT_FLOAT_EQ(ship.bounds[0], -380.0f);
  EXPECT_FLOAT_EQ(ship.bounds[1], 240.0f);
  EXPECT_FLOAT_EQ(ship.bounds[2], 380.0f);
  EXPECT_FLOAT_EQ(ship.bounds[3], -210.0f);
  ship.basePosition = Vec3(-1000.0f, 1000.0f, 0.0f);
  ship.clampToBounds();
  EXPECT_FLOAT_EQ(ship.basePosition.x, -380.0f);
  EXPECT_FLOAT_EQ(ship.basePosition.y, 240.0f);
  EXPECT_FALSE(ship.canFire(true));  // not in play yet
}

// A remote ship glides to each received position over one network step of the active role:
// the smoothing speed is the inverse of the role's step period, whatever the period.
TEST(PlayerObjectTest, RemoteSmoothingTakesOneNetworkStep) {
  TestEngine engine;
  if (RuntimeClassManager::getInstance()->classArray.empty()) RuntimeClassManager::getInstance()->assignClassIDs();
  EXPECT_FLOAT_EQ(PlayerObject::smoothingSpeed(), static_cast<float>(1.0 / PlayerObject::DEFAULT_STEP_PERIOD));
  qov->network = new QovNetwork();
  for (double period : {0.05, 0.1, 0.025}) {
    SCOPED_TRACE(period);
    auto role = std::make_unique<NetRole>(2, "QZ5", 3.72, "c", period, false);
    THEROLE = role.get();
    PlayerObject ship;
    EXPECT_FLOAT_EQ(ship.netPosition.speed, static_cast<float>(1.0 / period));
    ship.netPosition.set(Vec3());
    ship.netPosition.moveTo(Vec3(100.0f, -40.0f, 0.0f));
    ship.netPosition.tick(0.0, period / 2.0);
    EXPECT_NEAR(ship.netPosition.value.x, 50.0f, 1e-3f);
    ship.netPosition.tick(0.0, period / 2.0);
    EXPECT_NEAR(ship.netPosition.value.x, 100.0f, 1e-3f);
    EXPECT_NEAR(ship.netPosition.value.y, -40.0f, 1e-3f);
    THEROLE = nullptr;
  }
  delete qov->network;
  qov->network = nullptr;
}

}  // namespace

namespace {

// A solo game with the ship's frames loaded: the server's and the client's copy of the ship.
class ShipVisualsTest : public SessionVisuals {
protected:
  void SetUp() override {
    SessionVisuals::SetUp();
    startGame();
    withRole(manager->server, [&] { serverShip = serverRoot()->findSoloPlayerInfo()->getShip(); });
    withRole(manager->client, [&] { clientShip = clientRoot()->findLocalPlayerInfo()->getShip(); });
    ASSERT_NE(serverShip, nullptr);
    ASSERT_NE(clientShip, nullptr);
  }
  void seconds(double s) {
    for (double t = 0.0; t < s - 1e-9; t += 0.02) frame();
  }
  void untilState(int state) {
    for (int i = 0; i < 400 && serverShip->state != state; i++) frame();
    ASSERT_EQ(serverShip->state, state);
  }
  template <class T>
  static int countIn(QovBase* layer) {
    int n = 0;
    for (BasicLinkIterator it(layer); !it.bEnd; it.next())
      if (dynamic_cast<T*>(QovBase::fromLink(it.current))) n++;
    return n;
  }

  PlayerObject* serverShip = nullptr;
  PlayerObject* clientShip = nullptr;
};

TEST_F(ShipVisualsTest, EffectsAreBuiltAndShownOnClientsOnly) {
  untilState(PlayerObject::IN_PLAY);
  EXPECT_EQ(serverShip->exhaust.get(), nullptr);
  EXPECT_EQ(serverShip->speechBubble.get(), nullptr);
  ASSERT_NE(clientShip->exhaust.get(), nullptr);
  ASSERT_NE(clientShip->speechBubble.get(), nullptr);
  EXPECT_FLOAT_EQ(clientShip->exhaust->position.y, clientShip->position.y - 12.0f) << "the flame sits at the nozzle";

  onServer([&] { serverShip->say(0, "Hello there", 2.0); });
  frames(3);
  ASSERT_FALSE(clientShip->speechBubble->lines.empty());
  EXPECT_EQ(clientShip->speechBubble->lines[0].rfind("Hello there", 0), 0u);
  EXPECT_GT(clientShip->speechBubble->timeLeft, 1.5);
  EXPECT_FLOAT_EQ(clientShip->speechBubble->position.x, clientShip->position.x + 10.0f);

  // The overheat label and the explosion go to the effects layer of the client's game only.
  onServer([&] { serverShip->setOverheated(true); });
  frames(5);
  EXPECT_EQ(countIn<FloatingLabel>(clientGc()->layerEffects), 1);
  EXPECT_EQ(countIn<FloatingLabel>(serverGc()->layerEffects), 0);
  seconds(2.5);  // past the respawn shield
  // The hit as the server's collision call runs it on the client.
  withRole(manager->client, [&] {
    manager->client->bExecutesOnServer = true;
    clientShip->takeDamage(nullptr, 5000, 1, 0, 0, 0, nullptr);
    manager->client->bExecutesOnServer = false;
  });
  onServer([&] { serverShip->takeDamage(nullptr, 5000, 1, 0, 0, 0, nullptr); });
  EXPECT_EQ(countIn<Explosion>(clientGc()->layerEffects), 1);
  EXPECT_EQ(countIn<Explosion>(serverGc()->layerEffects), 0);
}

// A lost life is a statistic of the wave it happens in: the planet and game records get it only
// by the roll-up at the wave's end, so the no-deaths medal of the planet is judged on it.
TEST_F(ShipVisualsTest, ALostLifeCountsInTheWaveAndRollsUp) {
  untilState(PlayerObject::IN_PLAY);
  seconds(2.5);  // past the respawn shield
  onServer([&] { serverShip->takeDamage(nullptr, 5000, 1, 0, 0, 0, nullptr); });
  untilState(PlayerObject::DESTROYED);
  GameController* gc = serverGc();
  EXPECT_EQ(gc->waveStats.livesLost, 1);
  EXPECT_EQ(gc->planetStats.livesLost, 0);
  EXPECT_EQ(gc->gameStats.livesLost, 0);
  onEveryPeer([](GameController* peer) { GameFlow(peer).enter(GameFlow::BOOKKEEPING); });
  EXPECT_EQ(gc->planetStats.livesLost, 1);
  EXPECT_EQ(gc->gameStats.livesLost, 1);
  const uint32_t medals = MedalAwards::judge(gc->waveStats, gc->planetStats, gc->gameStats, 2, 0, true, false);
  EXPECT_EQ(medals & (1u << 5), 0u) << "no Hard-Boiled Certificate of Merit for a planet with a death";
}

// A respawned ship carries a ring that turns every hit away for three seconds from the start
// of its fly-in; after that the first hit destroys it.
TEST_F(ShipVisualsTest, RespawnShieldsTheShipForThreeSeconds) {
  untilState(PlayerObject::FLYING_IN);
  EXPECT_TRUE(serverShip->hasShield());
  seconds(1.5);
  ASSERT_EQ(serverShip->state, PlayerObject::IN_PLAY);
  onServer([&] { EXPECT_EQ(serverShip->takeDamage(nullptr, 5000, 1, 0, 0, 0, nullptr), 0); });
  EXPECT_EQ(serverShip->state, PlayerObject::IN_PLAY);
  seconds(1.3);
  onServer([&] { EXPECT_EQ(serverShip->takeDamage(nullptr, 5000, 1, 0, 0, 0, nullptr), 0); });
  seconds(0.3);
  EXPECT_FALSE(serverShip->hasShield());
  onServer([&] { EXPECT_EQ(serverShip->takeDamage(nullptr, 5000, 1, 0, 0, 0, nullptr), 5000); });
  EXPECT_EQ(serverShip->state, PlayerObject::DESTROYED);
}

// Writing the ship's save game stores its firepower in the profile; reading it back never
// gives more firepower than the profile holds.
TEST_F(ShipVisualsTest, SaveGameKeepsTheFirepowerInTheProfile) {
  onServer([&] { serverShip->setWeapon(1, 12); });
  frames(3);
  Packet saved(Packet::MODE_SKIP1);
  onServer([&] { serverShip->serializeSavegame(0, &saved); });
  EXPECT_EQ(profile().savedFirepower, 12);
  struct Case {
    int stored, restored;
  };
  for (const Case& c : {Case{20, 12}, Case{7, 7}}) {
    profile().savedFirepower = c.stored;
    std::unique_ptr<Packet> in(readerOf(contentOf(saved)));
    onServer([&] { serverShip->serializeSavegame(0, in.get()); });
    frames(3);
    ASSERT_NE(clientShip->weapon, nullptr);
    EXPECT_EQ(clientShip->weapon->weaponType, 1) << c.stored;
    EXPECT_EQ(clientShip->weapon->firepower, c.restored) << c.stored;
  }
}

}  // namespace
