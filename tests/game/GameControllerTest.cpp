// The game controller: the scene it builds on every peer, the server's per-frame rules (frozen
// without players, cleared wave, everyone out of lives, play time), circle-list pruning, the
// message, shake and music calls, replication and the save-game part. In a running game: the
// cheat keys, the F1 zoom, music on clients, zone banners and what each client draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/DangerZoneBanner.h"
#include "effects/SafeZoneBanner.h"
#include "engine/BasicLinkIterator.h"
#include "engine/ContextBlender.h"
#include "game/CollisionCircle.h"
#include "game/CollisionCircleRef.h"
#include "game/ContextGameBackground.h"
#include "game/GameObject.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "game/TextLayer.h"
#include "graphics/CameraMover.h"
#include "graphics/FontQuad.h"
#include "graphics/TextLabel.h"
#include "language/TextKeys.h"
#include "input/QovInput.h"
#include "support/GameFixture.h"
#include "support/ProbeObject.h"
#include "support/SoloSession.h"
#include "weapons/CollectibleGift.h"
#include "weapons/CollectiblePowerup.h"
#include "weapons/Weapon.h"

namespace {

// Both controllers report through the same static hook, so this log mixes server and client
// changes in the order they happen; a state that both enter shows up twice.
std::vector<int> enteredStates;
// Indexed by messenger number. An entry left null stands for a messenger that has no line, which
// is how messenger 4 becomes the unknown one in the message test.
TextLayer* messageLines[10] = {};

class GameControllerTest : public GameFixture {
protected:
  // The hook has to be in place before buildController(), because building already enters state 1
  // and the first test expects to find that in the log.
  void SetUp() override {
    GameFixture::SetUp();
    enteredStates.clear();
    GameController::hooks = GameController::Hooks();
    GameController::hooks.onStateChange = [](GameController* gc) { enteredStates.push_back(gc->state); };
    buildController();
  }
  // The hooks are static and outlive the fixture, so they go back to their defaults before the
  // base class takes the peers down; otherwise the next test would inherit them.
  void TearDown() override {
    GameController::hooks = GameController::Hooks();
    GameFixture::TearDown();
  }
  // The player goes into the server's list alone. The returned pointer stays usable until that
  // list is emptied, so a test can still change the player, for example flag it dead.
  PlayerInfo* addPlayer(bool bOutOfLives) {
    PlayerInfo* pi = new PlayerInfo();
    pi->bOutOfLives = bOutOfLives;
    serverRoot->playerInfoList->appendChild(pi);
    return pi;
  }
  // Puts the server's controller in a state without running the flow's entry action.
  void putInState(int s) {
    // state and stateGoto get the same value so that no change is left pending; a leftover
    // difference could move the controller on in the next tick.
    serverGc->state = serverGc->stateGoto = s;
    serverGc->stateLeft = 0.0;
    enteredStates.clear();
  }
  // The server's commands of this step; false when the client found them malformed.
  bool deliverChecked() {
    // The bytes are copied into a packet of their own before the outgoing one is cleared. Without
    // the clear, the next delivery would repeat these commands and a malformed one would spoil
    // later checks.
    std::unique_ptr<Packet> p(readerOf(contentOf(server->outgoingPacket)));
    server->outgoingPacket.clear();
    withRole(client, [&] { client->processPacket(p.get()); });
    return !p->hasError();
  }
};

TEST_F(GameControllerTest, EveryPeerBuildsTheSameSceneInDrawingOrder) {
  for (GameController* gc : {serverGc, clientGc}) {
    ASSERT_NE(gc->background, nullptr);
    ASSERT_NE(gc->scene, nullptr);
    EXPECT_EQ(gc->firstChild, gc->background);
    EXPECT_EQ(gc->background->next, gc->scene);
    EXPECT_EQ(gc->hud, nullptr);  // no HUD is plugged in here
    std::vector<QovBase*> order;
    for (BasicLink* l = gc->scene->firstChild; l; l = l->next) order.push_back(static_cast<QovBase*>(l));
    ASSERT_EQ(order.size(), 8u);
    // Position in the child list decides what covers what: collectibles lie at the bottom and
    // effects on top, with ships above both kinds of shots. Moving a layer in the controller has
    // to be matched here.
    const QovBase* expected[] = {gc->layerCollectibles, gc->layerEnemyShots, gc->layerLowEffects, gc->layerEnemies,
                                 gc->layerPlayerShots,  gc->layerBeams,      gc->layerShips,      gc->layerEffects};
    for (int i = 0; i < 8; i++) EXPECT_EQ(order[i], expected[i]) << i;
  }
  // Same objects under the same UIDs on both peers.
  EXPECT_EQ(clientGc->background->objectUID, serverGc->background->objectUID);
  EXPECT_EQ(clientGc->layerEffects->objectUID, serverGc->layerEffects->objectUID);
  EXPECT_EQ(client->findObject(serverGc->layerEnemies->objectUID), clientGc->layerEnemies);
  // A new game starts in state 1 on both.
  EXPECT_EQ(serverGc->state, 1);
  EXPECT_EQ(clientGc->state, 1);
  // One entry comes from the server's controller and one from the client's, since both write to
  // the same log.
  EXPECT_EQ(enteredStates, (std::vector<int>{1, 1}));
}

TEST_F(GameControllerTest, ReplicationCarriesLayersCountersAndStatTotals) {
  // The small counters all differ (27, 3, 6, 2, 4), so two fields swapped between writing and
  // reading would be noticed.
  serverGc->totalWave = 27;
  serverGc->planet = 3;
  serverGc->wave = 6;
  serverGc->difficulty = 2;
  serverGc->waveProgress = 0.2254f;
  serverGc->cheatCounter = 4;
  serverGc->waveStats.enemyHealthSpawned = 123456;
  serverGc->waveStats.damageDealt = 654;
  // Scramble the client's pointers: replication must restore them.
  clientGc->layerBeams = nullptr;
  // The server has no HUD, so this wrong pointer must be overwritten with null; a reader that
  // skipped null references would leave the scene here.
  clientGc->hud = clientGc->scene;
  copyToClient(serverGc);
  EXPECT_EQ(clientGc->layerBeams, client->findObject(serverGc->layerBeams->objectUID));
  EXPECT_EQ(clientGc->hud, nullptr);
  EXPECT_EQ(clientGc->totalWave, 27);
  EXPECT_EQ(clientGc->planet, 3);
  EXPECT_EQ(clientGc->wave, 6);
  EXPECT_EQ(clientGc->difficulty, 2);
  // Compared for exact equality: the fraction has to travel as a full float, and a rounded or
  // packed form of 0.2254 would fail.
  EXPECT_EQ(clientGc->waveProgress, 0.2254f);
  EXPECT_EQ(clientGc->cheatCounter, 4);
  EXPECT_EQ(clientGc->waveStats.enemyHealthSpawned, 123456);
  EXPECT_EQ(clientGc->waveStats.damageDealt, 654);
}

TEST_F(GameControllerTest, AServerWithoutPlayersFreezesTheGame) {
  // State 7 with an empty enemy layer would normally count as a cleared wave at once, so staying
  // in 7 proves that the missing players stop that check as well as the clock.
  putInState(7);
  const double before = serverGc->timeInState;
  for (int i = 0; i < 5; i++) step(0.05);
  EXPECT_EQ(serverGc->state, 7);
  EXPECT_EQ(serverGc->timeInState, before);
  EXPECT_EQ(serverGc->waveStats.playTime, 0.0);
  addPlayer(false);
  step(0.05);
  EXPECT_EQ(serverGc->state, 8);  // the empty enemy layer is a cleared wave
  // Five frozen steps of 0.05 came before, yet the total is 0.05 and not 0.30: time without
  // players is dropped, not made up later.
  EXPECT_NEAR(serverGc->waveStats.playTime, 0.05, 1e-9);
}

TEST_F(GameControllerTest, ClearedWaveAndLostGameAreDetectedInOrder) {
  // The entered list holds the expected states in order. One player out of two without lives
  // changes nothing; both lead to 13 from states 7, 8 and 10, but not from 3 or 9. The cleared
  // wave is checked first, so 7 with no enemies and no lives passes through 8 and still reaches 13
  // in the same tick.
  struct Case {
    int state;
    bool enemiesLeft;
    bool outOfLives[2];
    std::vector<int> entered;
  } cases[] = {
      {7, false, {false, false}, {8}},
      {7, true, {false, false}, {}},
      {7, true, {true, false}, {}},
      {7, true, {true, true}, {13}},
      {7, false, {true, true}, {8, 13}},  // both in one frame: 8 first, then 13
      {10, true, {true, true}, {13}},
      {9, false, {true, true}, {}},
      {3, true, {true, true}, {}},
  };
  for (const Case& k : cases) {
    // Players and enemies of the previous case must go first, or a survivor with lives left would
    // hide the lost game.
    serverRoot->playerInfoList->deleteChildren();
    serverGc->layerEnemies->deleteChildren();
    for (bool out : k.outOfLives) addPlayer(out);
    if (k.enemiesLeft) serverGc->layerEnemies->appendChild(new QovBase());
    putInState(k.state);
    // A tick of zero length runs the per-frame rules without letting time pass, so no timed change
    // can add entries to the log.
    withRole(server, [&] { serverGc->tick(0.0, 0.0); });
    server->outgoingPacket.clear();
    EXPECT_EQ(enteredStates, k.entered) << "state " << k.state << " enemies " << k.enemiesLeft;
  }
}

TEST_F(GameControllerTest, ADeadPlayerListCountsAsAllOutOfLives) {
  // The player still has lives, but an entry flagged dead is passed over when looking for someone
  // left in the game. It does not freeze the game either, since the change to 13 still happens.
  addPlayer(false)->bDead = 1;
  serverGc->layerEnemies->appendChild(new QovBase());
  putInState(8);
  withRole(server, [&] { serverGc->tick(0.0, 0.0); });
  EXPECT_EQ(enteredStates, std::vector<int>{13});
}

TEST_F(GameControllerTest, CircleEntriesOfDeadCirclesAreFlaggedThenRemoved) {
  CollisionCircle* kept = new CollisionCircle();
  CollisionCircle* dying = new CollisionCircle();
  serverGc->enemyCircles.appendChild(new CollisionCircleRef(kept));
  serverGc->enemyCircles.appendChild(new CollisionCircleRef(dying));
  serverGc->playerCircles.appendChild(new CollisionCircleRef(dying));
  // Without a player the tick would be frozen and the circle lists might never be looked at.
  addPlayer(false);
  serverGc->layerEnemies->appendChild(new QovBase());
  // The circle goes while two lists still refer to it. The references must notice this by
  // themselves, because nothing here tells the controller.
  delete dying;
  withRole(server, [&] { serverGc->tick(0.0, 0.0); });
  // Pruning takes two ticks: the first flags an entry whose circle is gone but leaves it linked,
  // so the count is still 2, and the second unlinks it. Code walking the lists in between has to
  // expect flagged entries.
  EXPECT_EQ(serverGc->enemyCircles.countChildren(), 2u);
  EXPECT_TRUE(serverGc->enemyCircles.lastChild->bDead);
  EXPECT_TRUE(serverGc->playerCircles.firstChild->bDead);
  EXPECT_FALSE(serverGc->enemyCircles.firstChild->bDead);
  withRole(server, [&] { serverGc->tick(0.0, 0.0); });
  EXPECT_EQ(serverGc->enemyCircles.countChildren(), 1u);
  EXPECT_EQ(serverGc->playerCircles.countChildren(), 0u);
  EXPECT_EQ(static_cast<CollisionCircleRef*>(serverGc->enemyCircles.firstChild)->get(), kept);
  // The references are removed before the circle they point to is deleted.
  serverGc->enemyCircles.deleteChildren();
  delete kept;
}

TEST_F(GameControllerTest, AreaDamageSkipsRepeatsOfTheSameOwner) {
  // Records which circle was hit instead of losing health, so the test sees both how often an
  // owner was damaged and through which of its circles.
  struct Target : GameObject {
    int32_t takeDamage(QovBase*, int32_t amount, uint32_t, float, float, float, CollisionCircle* hit) override {
      taken.push_back(hit);
      return amount;
    }
    std::vector<CollisionCircle*> taken;
  };
  Target a, b;
  CollisionCircle a1, a2, b1, off;
  a1.owner = a2.owner = &a;
  b1.owner = off.owner = &b;
  off.bEnabled = false;
  // Traced in list order: a1 hits a, a2 is skipped because a was just hit, off is skipped because
  // it is disabled, and b1 hits b. The disabled circle must not count as a hit on b, or b would
  // escape the damage. The circles of one owner stand next to each other here.
  for (CollisionCircle* c : {&a1, &a2, &off, &b1}) serverGc->enemyCircles.appendChild(new CollisionCircleRef(c));
  serverGc->local_damageAllTargets(nullptr, 50, 1, Vec3());
  EXPECT_EQ(a.taken, std::vector<CollisionCircle*>{&a1});
  EXPECT_EQ(b.taken, std::vector<CollisionCircle*>{&b1});
  // The circles are locals of this test, so the references leave the controller's list before
  // those locals go out of scope.
  serverGc->enemyCircles.deleteChildren();
}

TEST_F(GameControllerTest, MessagesGoToTheirLineAndUnknownMessengersAreRefused) {
  FontQuad font;
  TextLayer lines[] = {{&font, 0, 0, 0, false}, {&font, 0, 0, 0, false}};
  messageLines[2] = &lines[0];
  messageLines[9] = &lines[1];
  // Replaces the HUD's own lookup. A null result is what makes the controller treat a messenger as
  // unknown.
  GameController::hooks.messageLine = [](Context*, int m) { return messageLines[m]; };
  clientGc->hud = clientGc->scene;  // any context stands for the HUD here
  withRole(server, [&] {
    serverGc->setMessage(2, 0, "Wave 3", 3.0f);
    // A text id other than 0 wins over the literal string, so the line shows the language text and
    // "ignored" appears nowhere.
    serverGc->setMessage(9, TextId::TIPZOMBIE2, "ignored", 10.0f);
  });
  ASSERT_TRUE(deliverChecked());
  ASSERT_NE(lines[0].firstChild, nullptr);
  EXPECT_EQ(static_cast<TextLabel*>(lines[0].firstChild)->text, "Wave 3");
  EXPECT_EQ(static_cast<TextLabel*>(lines[1].firstChild)->text, qov->language->get(TextId::TIPZOMBIE2));
  // An empty text clears the line.
  withRole(server, [&] { serverGc->setMessage(2, 0, "", 3.0f); });
  ASSERT_TRUE(deliverChecked());
  EXPECT_EQ(lines[0].firstChild, nullptr);
  // Locally an unknown messenger is the program's own mistake; received, it is malformed data.
  withRole(client, [&] {
    // Messenger 4 has no entry in messageLines, and a direct call with it throws. The same number
    // arriving in a packet must not throw but mark the packet as faulty, so that bad data from a
    // peer cannot end the program.
    EXPECT_THROW(clientGc->local_setMessage(4, 0, "x", 1.0f), FatalError);
  });
  withRole(server, [&] { serverGc->setMessage(4, 0, "x", 1.0f); });
  EXPECT_FALSE(deliverChecked());
  // Only the owner's peer shows a player's message.
  lines[1].destroyChildren();
  withRole(server, [&] {
    serverGc->sendPlayerMessage(client->hostUID + 1, 9, 0, "not mine", 10.0f);
  });
  // A message for another host is still well-formed: the client reads it completely, reports no
  // error and shows nothing.
  ASSERT_TRUE(deliverChecked());
  EXPECT_EQ(lines[1].firstChild, nullptr);
  withRole(server, [&] { serverGc->sendPlayerMessage(client->hostUID, 9, 0, "mine", 10.0f); });
  ASSERT_TRUE(deliverChecked());
  ASSERT_NE(lines[1].firstChild, nullptr);
  EXPECT_EQ(static_cast<TextLabel*>(lines[1].firstChild)->text, "mine");
  for (TextLayer& l : lines) l.destroyChildren();
  // The scene was lent as a HUD for the lookup and is not one, so the pointer is cleared before
  // teardown can treat it as such.
  clientGc->hud = nullptr;
}

TEST_F(GameControllerTest, ShakeMovesBothClientCamerasOnly) {
  withRole(server, [&] { serverGc->shakeScreen(0.5f, 2.0f); });
  ASSERT_TRUE(deliverChecked());
  // Background and scene have separate cameras, and both need the same shake or the two pictures
  // would drift apart.
  for (Context* c : {static_cast<Context*>(clientGc->background), static_cast<Context*>(clientGc->scene)}) {
    auto* mover = static_cast<CameraMover*>(c->camera);
    EXPECT_EQ(mover->shakeAmplitude, 0.5);
    EXPECT_EQ(mover->shakeDuration, 2.0);
  }
  // The server sends the command without applying it to its own camera.
  EXPECT_EQ(static_cast<CameraMover*>(serverGc->scene->camera)->shakeAmplitude, 0.0);
}

TEST_F(GameControllerTest, MusicNumbersOutsideTheTableAreFatal) {
  // The valid numbers run from 0 to 7, so -1 and 8 are the nearest wrong ones on either side. The
  // exception is caught by hand because its text is checked too.
  for (int m : {-1, 8, 100}) {
    try {
      GameController::musicEnum2SoundStream(m);
      FAIL() << m;
    } catch (const FatalError& e) {
      EXPECT_NE(std::string(e.what()).find("Should not be here."), std::string::npos);
    }
  }
  // Number 0 is valid and means silence: it gives no stream rather than an error.
  EXPECT_EQ(GameController::musicEnum2SoundStream(0), nullptr);
  // The number travels checked: a peer never receives one it cannot play.
  withRole(server, [&] { serverGc->stopMusic(1.0f); });
  ASSERT_TRUE(deliverChecked());
  EXPECT_EQ(clientGc->music, 0);
}

// Planet 0 has a single wave, so wave 0 is its last and there is no second to last. Planet 1 has
// ten, numbered 0 to 9, which makes 9 the last and 8 the one before. Planet 13 lies past the range
// a save game may hold and answers false to both questions.
TEST_F(GameControllerTest, LastWavesFollowTheWavesOfThePlanet) {
  struct Case {
    int planet, wave;
    bool last, secondToLast;
  } cases[] = {{0, 0, true, false}, {1, 9, true, false}, {1, 8, false, true}, {12, 0, false, false}, {13, 0, false, false}};
  for (const Case& k : cases) {
    serverGc->planet = k.planet;
    serverGc->wave = k.wave;
    EXPECT_EQ(serverGc->isLastWave(), k.last) << k.planet << "/" << k.wave;
    EXPECT_EQ(serverGc->isSecondToLastWave(), k.secondToLast) << k.planet << "/" << k.wave;
  }
}

// Adds nothing to the setup; it gives the save-game tests a suite name of their own.
class GameControllerSaveTest : public GameControllerTest {};

TEST_F(GameControllerSaveTest, SaveGamePartRoundTripsByMode) {
  serverGc->totalWave = 31;
  serverGc->planet = 4;
  serverGc->wave = 0;
  serverGc->difficulty = 1;
  serverGc->waveProgress = 0.25f;
  serverGc->planetProgress = 0.3f;
  serverGc->cheatCounter = 2;
  serverGc->planetStats.enemiesKilled = 77;
  serverGc->gameStats.playTime = 1234.5;
  // Mode 0 carries the planet and game statistics, mode 1 leaves them out. The counters and
  // progress values are in both.
  for (int mode : {0, 1}) {
    Packet out;
    serverGc->serializeSavegame(mode, &out);
    std::unique_ptr<Packet> in(readerOf(contentOf(out)));
    GameController restored;
    // The same method writes and reads, with the packet deciding the direction. This keeps the
    // field order identical, and the two checks below confirm that reading used up exactly what
    // was written.
    restored.serializeSavegame(mode, in.get());
    EXPECT_FALSE(in->hasError());
    EXPECT_FALSE(in->hasMoreData());
    EXPECT_EQ(restored.totalWave, 31);
    EXPECT_EQ(restored.planet, 4);
    EXPECT_EQ(restored.difficulty, 1);
    EXPECT_EQ(restored.waveProgress, 0.25f);
    EXPECT_EQ(restored.planetProgress, 0.3f);
    EXPECT_EQ(restored.cheatCounter, 2);
    // In mode 1 the statistics keep the zeros of a new controller, even though the source had 77
    // kills and 1234.5 seconds.
    EXPECT_EQ(restored.planetStats.enemiesKilled, mode == 0 ? 77 : 0);
    EXPECT_EQ(restored.gameStats.playTime, mode == 0 ? 1234.5 : 0.0);
  }
}

TEST_F(GameControllerSaveTest, DamagedSaveGamesChangeNothing) {
  // Writing does not refuse out-of-range values, so damaged saves can be made with the real writer
  // and differ from a good one in a single respect.
  auto saved = [&](int planet, int wave, int difficulty) {
    serverGc->planet = planet;
    serverGc->wave = wave;
    serverGc->difficulty = difficulty;
    auto out = std::make_unique<Packet>();
    serverGc->serializeSavegame(0, out.get());
    return contentOf(*out);
  };
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"planet 13", saved(13, 0, 0)},
      {"wave past the planet's waves", saved(0, 1, 0)},
      {"difficulty 3", saved(5, 2, 3)},
      {"truncated statistics", [&] {
         Bytes b = saved(5, 2, 1);
         // Cutting the end leaves planet 5, wave 2 and difficulty 1 readable and valid. They must
         // still not be taken over: the reader has to get through the whole part before it changes
         // the controller.
         b.resize(b.size() - 100);
         return b;
       }()},
      {"empty", Bytes{}},
  };
  for (const Case& k : cases) {
    GameController restored;
    // Planet 2 and wave 3 occur in none of the damaged saves, so a value that slipped through
    // would be seen.
    restored.planet = 2;
    restored.wave = 3;
    std::unique_ptr<Packet> in(readerOf(k.bytes));
    restored.serializeSavegame(0, in.get());
    EXPECT_TRUE(in->hasError()) << k.what;
    EXPECT_EQ(restored.planet, 2) << k.what;
    EXPECT_EQ(restored.wave, 3) << k.what;
    EXPECT_EQ(restored.difficulty, 0) << k.what;
  }
}

// ---- the controller in a running game: cheat and debug keys, music, banners, drawing

std::vector<GameController*> debugViews;

// Runs the controller inside a complete local session with music, collectible frames and a
// keyboard whose state the tests write directly.
class GameControllerSessionTest : public SoloSession {
protected:
  void SetUp() override {
    SoloSession::SetUp();
    addMusic();
    addCollectibleFrames();
    qov->input = new QovInput();
    debugViews.clear();
  }
  void TearDown() override {
    // The lock and the debug level belong to the shared qov object, so what a test opened is
    // closed again; of the level, just the bit used here is cleared.
    qov->bDebugLocked = true;
    qov->debugLevel &= ~0x100;
    // The session ends while the input object still exists, since its frames read the keys; after
    // that the input is deleted and the pointer cleared.
    SoloSession::TearDown();
    delete qov->input;
    qov->input = nullptr;
  }
  // The key goes down in one frame and comes up in the next.
  void press(int key) {
    // A key counts as newly pressed when it is down in keys but not in prevKeys. The tests move
    // the state along by hand: after the first frame prevKeys takes over the 0x80, the second
    // frame sees the release, and the final reset lets the next press count as new.
    qov->input->keys[key] = 0x80;
    frame();
    qov->input->prevKeys[key] = 0x80;
    qov->input->keys[key] = 0;
    frame();
    qov->input->prevKeys[key] = 0;
  }
  std::vector<NetRole*> roles() { return {manager->server, manager->client}; }
  // Counts objects of the given class and of classes derived from it, going by their runtime
  // class.
  static size_t countOf(QovBase* layer, const RuntimeClass* kind) {
    size_t n = 0;
    for (BasicLinkIterator it(layer); !it.bEnd; it.next())
      if (QovBase::fromLink(it.current)->getClass()->isDerivedFrom(kind)) n++;
    return n;
  }
};

TEST_F(GameControllerSessionTest, CheatKeysServeOnlyWhereCheatsAreAllowed) {
  startGame();
  onEveryPeer([](GameController*) { MyRootObject::get()->findSoloPlayerInfo()->getShip()->setWeapon(0, 2); });
  frames(2);
  // The numbers are increases caused by one key press, not totals, because the session and its
  // items carry on from case to case. Game types 0 to 2 allow cheats while 3 and 4 refuse them. F7
  // with the lock open has three effects but still counts as one cheat.
  struct Case {
    const char* what;
    int gameType;
    bool allow, locked;
    int key;
    int lives, missiles;
    size_t powerups, gifts;
    int firepower, cheats;
  } cases[] = {
      {"F5 life", 0, true, true, GameController::KEY_F5, 1, 0, 0, 0, 0, 1},
      {"F6 missile", 0, true, true, GameController::KEY_F6, 0, 1, 0, 0, 0, 1},
      {"F7 locked: power-up only", 0, true, true, GameController::KEY_F7, 0, 0, 1, 0, 0, 1},
      {"F7 unlocked: firepower and gift too", 0, true, false, GameController::KEY_F7, 0, 0, 1, 1, 1, 1},
      {"two players on one machine", 1, true, true, GameController::KEY_F5, 1, 0, 0, 0, 0, 1},
      {"local network", 2, true, true, GameController::KEY_F6, 0, 1, 0, 0, 0, 1},
      {"internet", 3, true, true, GameController::KEY_F5, 0, 0, 0, 0, 0, 0},
      {"playback", 4, true, true, GameController::KEY_F7, 0, 0, 0, 0, 0, 0},
      {"cheats off", 0, false, true, GameController::KEY_F5, 0, 0, 0, 0, 0, 0},
  };
  PlayerInfo* pi = nullptr;
  withRole(manager->server, [&] { pi = serverRoot()->findSoloPlayerInfo(); });
  for (const Case& c : cases) {
    app->hstRecord->bAllowCheats = c.allow;
    qov->bDebugLocked = c.locked;
    // Both roles get the type just for the key press. It goes back to 0 before the results are
    // compared, so later frames run as a normal solo game.
    for (NetRole* role : roles()) role->gameType = c.gameType;
    const int lives = pi->lives, missiles = pi->missiles, cheats = serverGc()->cheatCounter;
    const int firepower = pi->getShip()->weapon->firepower;
    const size_t powerups = countOf(serverGc()->layerCollectibles, &CollectiblePowerup::classRecord);
    const size_t gifts = countOf(serverGc()->layerCollectibles, &CollectibleGift::classRecord);
    press(c.key);
    // The press has already run two frames; these two give the server's results time to settle and
    // reach the client.
    frames(2);
    for (NetRole* role : roles()) role->gameType = 0;
    EXPECT_EQ(pi->lives - lives, c.lives) << c.what;
    EXPECT_EQ(pi->missiles - missiles, c.missiles) << c.what;
    // The difference is unsigned, so an older item leaving the layer during the case would wrap it
    // to a huge number and fail the check.
    EXPECT_EQ(countOf(serverGc()->layerCollectibles, &CollectiblePowerup::classRecord) - powerups, c.powerups)
        << c.what;
    EXPECT_EQ(countOf(serverGc()->layerCollectibles, &CollectibleGift::classRecord) - gifts, c.gifts) << c.what;
    EXPECT_EQ(pi->getShip()->weapon->firepower - firepower, c.firepower) << c.what;
    EXPECT_EQ(serverGc()->cheatCounter - cheats, c.cheats) << c.what;
  }
  // The items dropped in from above the top edge reached the client too.
  EXPECT_EQ(countOf(clientGc()->layerCollectibles, &CollectiblePowerup::classRecord),
            countOf(serverGc()->layerCollectibles, &CollectiblePowerup::classRecord));
  for (BasicLinkIterator it(serverGc()->layerCollectibles); !it.bEnd; it.next()) {
    const Vec3& p = static_cast<Renderable*>(QovBase::fromLink(it.current))->position;
    // Items may start anywhere across the width from -360 up to, but not including, 360. They
    // start at height 315 or above and sink, and 60 units are allowed for the frames run since the
    // first drop.
    EXPECT_GE(p.x, -360.0f);
    EXPECT_LT(p.x, 360.0f);
    EXPECT_GE(p.y, 315.0f - 60.0f) << "sinking since it was dropped";
  }
}

TEST_F(GameControllerSessionTest, F8DestroysTheWaveOnEveryPeer) {
  startGame();
  app->hstRecord->bAllowCheats = true;
  onEveryPeer([](GameController* gc) {
    // These objects are created separately on each peer and are not replicated, so the client's
    // layer can become empty only if the command itself runs there.
    for (int i = 0; i < 3; i++) gc->layerEnemies->appendChild(new QovBase());
  });
  press(GameController::KEY_F8);
  frames(3);
  EXPECT_EQ(serverGc()->layerEnemies->countChildren(), 0u);
  EXPECT_EQ(clientGc()->layerEnemies->countChildren(), 0u);
  EXPECT_EQ(serverGc()->cheatCounter, 1);
}

TEST_F(GameControllerSessionTest, F1ZoomsOutWhileHeldWithTheDebugLockOpen) {
  startGame();
  // Reads two cameras: the controller's own eye and the resting point from which the scene's mover
  // works. The zoom has to change both.
  auto eyes = [&](GameController* gc) {
    return std::pair{gc->camera->eye.z, static_cast<CameraMover*>(gc->scene->camera)->moveStart.z};
  };
  const auto start = eyes(clientGc());
  EXPECT_EQ(start.first, -400.0f);
  // Locked: nothing.
  qov->input->keys[GameController::KEY_F1] = 0x80;
  frame();
  EXPECT_EQ(eyes(clientGc()), start);
  // The key is released by hand and prevKeys cleared as well, so the next press is a new one and
  // the locked attempt leaves no trace.
  qov->input->keys[GameController::KEY_F1] = 0;
  qov->input->prevKeys[GameController::KEY_F1] = 0;
  qov->bDebugLocked = false;
  qov->input->keys[GameController::KEY_F1] = 0x80;
  frame();
  for (GameController* gc : {serverGc(), clientGc()}) EXPECT_EQ(eyes(gc), std::pair(-800.0f, -800.0f));
  // Now the key is down in both arrays, which means held. The zoom must stay at -800 without a new
  // press and without doubling again, and end when the key is down in prevKeys alone.
  qov->input->prevKeys[GameController::KEY_F1] = 0x80;
  frames(3);  // held
  EXPECT_EQ(eyes(clientGc()), std::pair(-800.0f, -800.0f));
  qov->input->keys[GameController::KEY_F1] = 0;
  frame();
  for (GameController* gc : {serverGc(), clientGc()}) EXPECT_EQ(eyes(gc), std::pair(-400.0f, -400.0f));
}

TEST_F(GameControllerSessionTest, MusicPlaysOnClientsWhenTheSettingsAllowIt) {
  startGame(ContextNetManager::GAME_DOUBLE);
  struct Case {
    const char* what;
    NetRole* role;
    bool musicOn;
    bool plays;
  } cases[] = {
      {"client", manager->client, true, true},
      {"client with music off", manager->client, false, false},
      {"server", manager->server, true, false},
      {"second local client", manager->client2, true, false},
  };
  for (const Case& c : cases) {
    // Stops whatever the previous case started, so a stream found afterwards was started by this
    // case.
    qov->audio->playMusic(nullptr);
    app->hstRecord->bInGameMusic = c.musicOn;
    GameController* gc = rootOf(c.role)->gameController;
    withRole(c.role, [&] { gc->local_setMusic(2); });
    // The number is stored even where nothing is played, so a silent peer still knows the current
    // music.
    EXPECT_EQ(gc->music, 2) << c.what;
    EXPECT_EQ(qov->audio->pCurrentMusic, c.plays ? music("musicGame2") : nullptr) << c.what;
  }
  // A client that receives the controller starts its music.
  app->hstRecord->bInGameMusic = true;
  qov->audio->playMusic(nullptr);
  // Set directly, without playing anything; netPostReplicate() must then start the stream from the
  // stored number, as for a client that joins while music is running.
  clientGc()->music = 7;
  withRole(manager->client, [&] { clientGc()->netPostReplicate(); });
  EXPECT_EQ(qov->audio->pCurrentMusic, music("musicTheme"));
  // Sent from the server, the number reaches every peer; only the first client plays.
  qov->audio->playMusic(nullptr);
  onServer([&] { serverGc()->setMusic(4); });
  frames(3);
  EXPECT_EQ(qov->audio->pCurrentMusic, music("musicBossFight"));
  EXPECT_EQ(rootOf(manager->client2)->gameController->music, 4);
  onServer([&] { serverGc()->stopMusic(1.0f); });
  frames(3);
  EXPECT_EQ(clientGc()->music, 0);
}

TEST_F(GameControllerSessionTest, ZoneBannersLandOnWholePixelsOnClientsOnly) {
  startGame();
  struct Case {
    Vec3 at;
    bool bSafe;
    Vec3 expected;
  } cases[] = {{Vec3(2.7f, -2.7f, 5.0f), true, Vec3(2.0f, -2.0f, 0.0f)},
               {Vec3(-120.9f, 33.2f, -4.0f), false, Vec3(-120.0f, 33.0f, 0.0f)}};
  for (const Case& c : cases) {
    const size_t before = clientGc()->layerLowEffects->countChildren();
    onServer([&] { serverGc()->showZoneBanner(c.at, 240.0f, c.bSafe); });
    // Waits up to ten frames for the command to arrive and stops as soon as the banner is there,
    // so it is examined close to its creation.
    for (int i = 0; i < 10 && clientGc()->layerLowEffects->countChildren() == before; i++) frame();
    ASSERT_EQ(clientGc()->layerLowEffects->countChildren(), before + 1);
    auto* banner = static_cast<Renderable*>(clientGc()->layerLowEffects->lastChild);
    EXPECT_TRUE(banner->getClass()->isDerivedFrom(c.bSafe ? &SafeZoneBanner::classRecord
                                                          : &DangerZoneBanner::classRecord));
    EXPECT_EQ(banner->position, c.expected);
    EXPECT_EQ(manager->client->findObject(banner->objectUID), nullptr) << "each client's own, unregistered";
  }
  EXPECT_EQ(serverGc()->layerLowEffects->countChildren(), 0u);
}

TEST_F(GameControllerSessionTest, TheSecondLocalClientDrawsOnlyItsHud) {
  startGame(ContextNetManager::GAME_DOUBLE);
  GameController::hooks.renderDebugView = [](GameController* gc) { debugViews.push_back(gc); };
  qov->debugLevel |= 0x100;
  std::vector<std::string> log;
  for (GameClientRole* role : {manager->client, manager->client2}) {
    GameController* gc = rootOf(role)->gameController;
    // The probe writes to the log when it is rendered and when it is deleted, which shows whether
    // the scene's layers were drawn.
    auto* probe = new ProbeObject(&log, role == manager->client ? "first" : "second");
    gc->layerEffects->appendChild(probe);
    withRole(role, [&] { gc->renderContents(); });
    EXPECT_FALSE(hudOf(gc)->drawnPanels.empty()) << probe->name;
    delete probe;
  }
  // The second probe was in its layer, as its deletion shows, but was never rendered, although
  // that client's HUD did draw its panels.
  EXPECT_EQ(log, (std::vector<std::string>{"render first", "delete first", "delete second"}));
  EXPECT_EQ(debugViews, std::vector<GameController*>{clientGc()});
}

}  // namespace
