/*
 * Checks how a player's record turns bonuses, food, lives and score into its own state, the
 * profile and what the screen shows. The first tests call PlayerInfo's tables directly or use a
 * bare record without a session. The later ones start a solo game, which holds two copies of the
 * same player, one with the server and one with the client. They change the server's copy, let
 * frames pass so that the change reaches the client, and then read the profile, the client's copy
 * or its labels.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "game/PlayerInfo.h"
#include "language/Language.h"
#include "engine/BasicLinkIterator.h"
#include "frontend/ProfileData.h"
#include "game/GameController.h"
#include "graphics/FloatingLabel.h"
#include "net/Packet.h"
#include "support/NetFixture.h"
#include "support/SessionVisuals.h"
#include "support/TestEngine.h"

namespace {

TEST(PlayerInfoTest, BonusPointsPerKind) {
  struct Case {
    int kind, value, planet, points;
  };
  // Kind 10 follows the planet: with value 0 it gives 0 on planet 0 and 3000 on planet 3. Kinds 1
  // and 3 pay out although their value is 0.
  for (const Case& c : {Case{0, 3, 0, 1500}, Case{1, 0, 0, 50000}, Case{2, 0, 0, 0}, Case{3, 0, 0, 100000},
                        Case{4, 2, 0, 3000}, Case{5, 4, 0, 1400}, Case{6, 4, 0, 400}, Case{7, 9, 0, 0},
                        Case{8, 9, 0, 0}, Case{9, 10, 0, 500}, Case{10, 0, 0, 0}, Case{10, 0, 3, 3000},
                        Case{11, 5, 0, 0}})
    EXPECT_EQ(PlayerInfo::bonusPoints(c.kind, c.value, c.planet), c.points) << c.kind;
}

TEST(PlayerInfoTest, ColoursAndBonusesOutsideTheirTablesAreFatal) {
  TestEngine engine;
  EXPECT_EQ(PlayerInfo::playerID2color(0), 0xFF0080FFu);
  EXPECT_EQ(PlayerInfo::playerID2color(3), 0xFFFF0080u);
  try {
    // 4 is the first ID past the last colour. If the call returns, the next line records the
    // failure.
    PlayerInfo::playerID2color(4);
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalError& e) {
    // Looks for the failed condition in the text, so a fatal error from some other cause does not
    // pass.
    EXPECT_NE(std::string(e.what()).find("Statement: playerID<4"), std::string::npos) << e.what();
  }
  EXPECT_STREQ(PlayerInfo::bonusSound(1), "extraLife");
  EXPECT_EQ(PlayerInfo::bonusColor(11), 0xC00000FFu);
  try {
    // Kind 11 still has a colour, although it is worth no points; 12 is the first kind outside the
    // table.
    PlayerInfo::bonusColor(12);
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("Unknown bonus"), std::string::npos) << e.what();
  }
}

// Food turns into a missile at 50 without carrying the rest over, and missiles stay 0..99.
TEST(PlayerInfoTest, FoodBecomesMissiles) {
  TestEngine engine;
  ErrorManager::setThrowForTests(true);
  Language language;
  language.setCurrentLanguage(Language::ENGLISH);
  // The engine borrows a pointer to a local object, so it is cleared at the end of the test before
  // language is destroyed. The checks in between are EXPECTs, which do not return early past that
  // line.
  qov->language = &language;
  PlayerInfo pi;
  struct Case {
    int missilesBefore, food, missilesAfter, foodAfter;
  };
  // 54 food gives one missile and the 4 left over are lost. At 99 missiles the food is spent with
  // no gain.
  for (const Case& c : {Case{0, 49, 0, 49}, Case{0, 50, 1, 0}, Case{0, 54, 1, 0}, Case{99, 50, 99, 0}}) {
    // Missiles alone are reset; food keeps what the row before left, which is 49 on entering the
    // second row.
    pi.missiles = c.missilesBefore;
    pi.local_addFood(c.food);
    EXPECT_EQ(pi.missiles, c.missilesAfter) << c.food;
    EXPECT_EQ(pi.food, c.foodAfter) << c.food;
  }
  pi.local_setMissiles(-3);
  EXPECT_EQ(pi.missiles, 0);
  qov->language = nullptr;
}

}  // namespace

namespace {

class PlayerRecordTest : public SessionVisuals {
protected:
  void SetUp() override {
    SessionVisuals::SetUp();
    startGame();
    withRole(manager->server, [&] { serverInfo = serverRoot()->findSoloPlayerInfo(); });
    withRole(manager->client, [&] { clientInfo = clientRoot()->findLocalPlayerInfo(); });
    // A fatal failure in SetUp keeps the test body from running, so the tests can use clientInfo
    // unchecked.
    ASSERT_NE(clientInfo, nullptr);
  }
  // Collects the texts of the floating labels in the effects layer, in layer order; other objects
  // there fail the cast and are passed over.
  std::vector<std::string> labelsOf(GameController* gc) {
    std::vector<std::string> texts;
    for (BasicLinkIterator it(gc->layerEffects); !it.bEnd; it.next())
      if (auto* label = dynamic_cast<FloatingLabel*>(QovBase::fromLink(it.current))) texts.push_back(label->text);
    return texts;
  }
  PlayerInfo* serverInfo = nullptr;
  PlayerInfo* clientInfo = nullptr;
};

// A solo game's lives go to the profile as they change (only from the serving side) and with a
// wave-progress save; a restored save never gives more lives than the profile holds.
TEST_F(PlayerRecordTest, LivesAreKeptInTheProfile) {
  onServer([&] { serverInfo->setLives(3); });
  frames(5);
  EXPECT_EQ(profile().savedLives, 3);
  // 9 differs from both the server's 3 and the client's 4, so a write from either side would show.
  profile().savedLives = 9;
  withRole(manager->client, [&] { clientInfo->local_setLives(4); });
  EXPECT_EQ(profile().savedLives, 9) << "a client's copy writes nothing";

  Packet saved(Packet::MODE_SKIP1);
  // The same method saves and restores, depending on the packet it is given. Saving also puts the
  // server's 3 lives back over the 9.
  onServer([&] { serverInfo->serializeSavegame(0, &saved); });
  EXPECT_EQ(profile().savedLives, 3);
  struct Case {
    int stored, restored;
  };
  // The smaller number wins: 3 saved lives stay 3 with 5 in the profile, but become 2 when it
  // holds 2.
  for (const Case& c : {Case{5, 3}, Case{2, 2}}) {
    profile().savedLives = c.stored;
    // Reading uses up a packet, so each row gets a new reader over the same saved bytes.
    std::unique_ptr<Packet> in(readerOf(contentOf(saved)));
    onServer([&] { serverInfo->serializeSavegame(0, in.get()); });
    frames(5);
    EXPECT_EQ(clientInfo->lives, c.restored) << c.stored;
  }
}

// With the points indicator unlocked, points show as a label over the ship on the client only.
TEST_F(PlayerRecordTest, PointsIndicatorShowsUnlockedPoints) {
  onServer([&] { serverInfo->addScore(100); });
  frames(5);
  EXPECT_TRUE(labelsOf(clientGc()).empty()) << "locked";
  profile().unlockableEnabled[PlayerInfo::UNLOCKABLE_POINTS_INDICATOR] = 1;
  onServer([&] {
    serverInfo->addScore(250);
    // Adding nothing must show nothing: the single label expected below is "+250", with no "+0"
    // and no late label for the 100 scored while locked.
    serverInfo->addScore(0);
  });
  frames(5);
  EXPECT_EQ(labelsOf(clientGc()), std::vector<std::string>{"+250"});
  EXPECT_TRUE(labelsOf(serverGc()).empty());
}

}  // namespace
