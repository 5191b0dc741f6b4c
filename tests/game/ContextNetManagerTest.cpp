#include <algorithm>
#include <functional>
#include <thread>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/ErrorManager.h"
#include "engine/RuntimeClassManager.h"
#include "game/ContextNetManager.h"
#include "game/GameClientRole.h"
#include "game/GameController.h"
#include "game/GameServerRole.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "frontend/ContextHighScores.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MessageViewer.h"
#include "frontend/ProgressBar.h"
#include "graphics/FontQuad.h"
#include "graphics/Quad.h"
#include "graphics/Texture.h"
#include "graphics/ResourceManager.h"
#include "language/Language.h"
#include "game/PlayerObject.h"
#include "net/NetConnection.h"
#include "net/Node.h"
#include "net/ServerScope.h"
#include "support/GeneratedFont.h"
#include "support/GraphicsTestEngine.h"
#include "support/NetPeers.h"
#include "support/SessionVisuals.h"

namespace {

// A whole solo-game environment without the screen's widget frames: enough for the session
// manager's roles on emulated localhost endpoints.
class SessionTest : public SoloSession {
protected:
  // Frames until the manager reaches `state` (at most `limit` frames); whether it did.
  bool runUntilState(int state, int limit = 200) {
    for (int i = 0; i < limit && manager->state != state; i++) frame();
    return manager->state == state;
  }
  static bool contains(const MessageViewer* viewer, const std::string& text) {
    return std::find(viewer->lines.begin(), viewer->lines.end(), text) != viewer->lines.end();
  }
};

TEST_F(SessionTest, SoloGameConnectsItsClientAndJoinsThePlayer) {
  ContextNetManager::playerName = "Ada";
  manager = new ContextNetManager(ContextNetManager::GAME_LOCAL, false, false);
  EXPECT_EQ(ContextNetManager::getCurrent(), manager);
  ASSERT_NE(manager->server, nullptr);
  ASSERT_NE(manager->client, nullptr);
  EXPECT_EQ(manager->client2, nullptr);
  EXPECT_EQ(manager->state, ContextNetManager::WAITLOCALCONNECT);
  EXPECT_EQ(manager->server->maxConnections, 1);
  std::string log = engine.logText();
  EXPECT_NE(log.find("Starting net manager for gametype 0, bFriendsGame=0, bDoNotMatch=0"), std::string::npos);
  EXPECT_LT(log.find("Resetting..."), log.find("Reset OK."));
  EXPECT_NE(log.find("State=6"), std::string::npos);

  ASSERT_TRUE(runUntilState(ContextNetManager::PLAY));
  EXPECT_NE(engine.logText().find("State=7"), std::string::npos);
  EXPECT_TRUE(contains(manager->messages, "Play!"));
  for (int i = 0; i < 20; i++) frame();

  MyRootObject* serverRoot = rootOf(manager->server);
  MyRootObject* clientRoot = rootOf(manager->client);
  ASSERT_NE(serverRoot, nullptr);
  ASSERT_NE(clientRoot, nullptr);
  EXPECT_EQ(clientRoot->objectUID, 1);
  ASSERT_EQ(serverRoot->countPlayers(), 1);
  ASSERT_EQ(clientRoot->countPlayers(), 1);
  withRole(manager->client, [&] {
    PlayerInfo* local = clientRoot->findLocalPlayerInfo();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->name, "Ada");
    EXPECT_EQ(local->playerID, 0);
    EXPECT_EQ(local->hostUID, manager->client->hostUID);
  });
  EXPECT_TRUE(contains(manager->client->messageViewer, "Player 'Ada' joined."));
  EXPECT_FALSE(manager->bPointerVisible);
}

TEST_F(SessionTest, TwoPlayersOnOneMachineGetTwoClientsAndTwoRecords) {
  ContextNetManager::playerName = "Ada";
  manager = new ContextNetManager(ContextNetManager::GAME_DOUBLE, false, false);
  ASSERT_NE(manager->client2, nullptr);
  EXPECT_FALSE(manager->client->bExtraLocalClient);
  EXPECT_TRUE(manager->client2->bExtraLocalClient);
  EXPECT_EQ(manager->server->maxConnections, 2);
  ASSERT_TRUE(runUntilState(ContextNetManager::PLAY));
  for (int i = 0; i < 40; i++) frame();
  MyRootObject* serverRoot = rootOf(manager->server);
  ASSERT_NE(serverRoot, nullptr);
  ASSERT_EQ(serverRoot->countPlayers(), 2);
  for (GameClientRole* role : {manager->client, manager->client2}) {
    MyRootObject* root = rootOf(role);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->countPlayers(), 2);
    withRole(role, [&] {
      PlayerInfo* local = root->findLocalPlayerInfo();
      ASSERT_NE(local, nullptr);
      EXPECT_EQ(local->playerID, role == manager->client ? 0 : 1);
    });
  }
  // Both clients keep the system messages; the second one draws no list but still holds it.
  EXPECT_TRUE(contains(manager->client->messageViewer, "Player 'Ada' joined."));
  EXPECT_TRUE(contains(manager->client->messageViewer, "Player 'Ada-1' joined."));
}

// The second "Ada" is "Ada-1" while the first one's session lasts (a player who rejoined before
// the host dropped the old session); when that session goes, the record takes the name back on
// the server and on every client.
TEST_F(SessionTest, RejoinedPlayerGetsItsNameBackOnEveryPeer) {
  ContextNetManager::playerName = "Ada";
  manager = new ContextNetManager(ContextNetManager::GAME_DOUBLE, false, false);
  ASSERT_TRUE(runUntilState(ContextNetManager::PLAY));
  for (int i = 0; i < 40; i++) frame();
  auto nameOn = [&](GameClientRole* role, uint32_t hostUID) {
    std::string name;
    withRole(role, [&] {
      if (PlayerInfo* pi = rootOf(role)->findPlayerInfoByHostUID(hostUID)) name = pi->name;
    });
    return name;
  };
  const uint32_t second = manager->client2->hostUID;
  ASSERT_EQ(nameOn(manager->client2, second), "Ada-1");
  Node* first = nullptr;
  for (BasicLink* l = manager->server->connections.firstChild; l; l = l->next)
    if (static_cast<Node*>(l)->name == "Ada") first = static_cast<Node*>(l);
  ASSERT_NE(first, nullptr);
  withRole(manager->server, [&] { manager->server->removeConnection(first, false); });  // the old session is gone
  for (int i = 0; i < 20; i++) frame();
  MyRootObject* serverRoot = rootOf(manager->server);
  ASSERT_EQ(serverRoot->countPlayers(), 1);
  withRole(manager->server, [&] { EXPECT_EQ(serverRoot->findPlayerInfoByHostUID(second)->name, "Ada"); });
  EXPECT_EQ(nameOn(manager->client2, second), "Ada");
  withRole(manager->client2, [&] { EXPECT_EQ(rootOf(manager->client2)->findLocalPlayerInfo()->name, "Ada"); });
}

// The end code of the client role is shown as its reason, and a local game closes itself.
TEST_F(SessionTest, SessionEndCodeShowsItsReasonAndEndsALocalGame) {
  struct Case {
    int code;
    const char* reason;
  };
  for (const Case& c : {Case{1, "User requested exit."}, Case{2, "Disconnected from server."}, Case{3, "Game over."},
                        Case{4, "Playback finished."}, Case{7, "Emergency exit requested."},
                        Case{5, "Quit for an unknown reason."}}) {
    manager = new ContextNetManager(ContextNetManager::GAME_DOUBLE, false, false);
    ASSERT_TRUE(runUntilState(ContextNetManager::PLAY));
    manager->client->quitReason = c.code;
    frame();
    EXPECT_EQ(manager->state, ContextNetManager::STOP) << c.code;
    EXPECT_TRUE(contains(manager->messages, c.reason)) << c.code;
    EXPECT_TRUE(contains(manager->messages, "Stop.")) << c.code;
    EXPECT_TRUE(manager->bDone) << c.code;
    EXPECT_EQ(manager->server, nullptr);
    EXPECT_EQ(manager->client, nullptr);
    EXPECT_EQ(manager->client2, nullptr);
    delete manager;
    manager = nullptr;
    EXPECT_EQ(ContextNetManager::getCurrent(), nullptr);
  }
}

TEST_F(SessionTest, AnEngineWithoutWidgetFramesRunsTheScreenBare) {
  manager = new ContextNetManager(ContextNetManager::GAME_LOCAL, false, false);
  ASSERT_TRUE(runUntilState(ContextNetManager::PLAY));
  // An engine without the widgets' frames runs the screen without its buttons and bar.
  EXPECT_EQ(manager->cancelButton, nullptr);
  EXPECT_EQ(manager->countdownBar, nullptr);
  ASSERT_TRUE(runUntilState(ContextNetManager::PLAY));
  manager->client->quitReason = NetRole::QUIT_USER;
  frame();
  ASSERT_EQ(manager->state, ContextNetManager::STOP);
}

// A game on the session's roles, played from the local client's record.
class SoloGameTest : public SessionTest {
protected:
  void SetUp() override {
    SessionTest::SetUp();
    manager = new ContextNetManager(ContextNetManager::GAME_LOCAL, false, false);
    ASSERT_TRUE(runUntilState(ContextNetManager::PLAY));
    for (int i = 0; i < 20; i++) frame();
    serverRoot = rootOf(manager->server);
    clientRoot = rootOf(manager->client);
    ASSERT_NE(serverRoot, nullptr);
    ASSERT_NE(clientRoot, nullptr);
    ASSERT_EQ(serverRoot->countPlayers(), 1);
    ASSERT_EQ(clientRoot->countPlayers(), 1);
    withRole(manager->server, [&] { serverInfo = serverRoot->findSoloPlayerInfo(); });
    withRole(manager->client, [&] { clientInfo = clientRoot->findLocalPlayerInfo(); });
    ASSERT_NE(clientInfo, nullptr);
  }
  MyRootObject* serverRoot = nullptr;
  MyRootObject* clientRoot = nullptr;
  PlayerInfo* serverInfo = nullptr;
  PlayerInfo* clientInfo = nullptr;
};

TEST_F(SoloGameTest, ControlsReachTheServerOnNetworkTicks) {
  clientInfo->localMotion.x += 40.0f;
  clientInfo->bFireHeld = true;  // a press shorter than one network tick
  int sends = 0;
  int32_t lastFrame = serverInfo->lastControlsFrame;
  bool sawPress = false, sawRelease = false;
  float moved = 0.0f;
  for (int i = 0; i < 30; i++) {
    frame();
    if (serverInfo->lastControlsFrame != lastFrame) {
      sends++;
      lastFrame = serverInfo->lastControlsFrame;
      moved += serverInfo->motion.x;
      sawPress = sawPress || serverInfo->bFirePressed;
      sawRelease = sawRelease || (sawPress && serverInfo->bFireReleased);
    }
  }
  // 30 frames of 0.02 s at 20 network ticks per second.
  EXPECT_GE(sends, 10);
  EXPECT_LE(sends, 14);
  EXPECT_FLOAT_EQ(moved, 40.0f);
  EXPECT_TRUE(sawPress);
  EXPECT_TRUE(sawRelease);
  EXPECT_FALSE(serverInfo->bFire);
}

TEST_F(SoloGameTest, ScoreLivesFoodAndMissilesReplicateToTheClient) {
  EXPECT_EQ(serverInfo->lives, PlayerInfo::START_LIVES);
  EXPECT_EQ(serverInfo->nextLifeScore, 1000000);
  onServer([&] {
    serverInfo->addScore(2000005);  // two thresholds in one call: two extra lives
    serverInfo->addFood(49 + 5);
    serverInfo->setMissiles(150);
  });
  frames(10);
  for (PlayerInfo* pi : {serverInfo, clientInfo}) {
    EXPECT_EQ(pi->score, 2000005 + 2 * 50000);
    EXPECT_EQ(pi->lives, PlayerInfo::START_LIVES + 2);
    EXPECT_EQ(pi->nextLifeScore, 3000000);
    EXPECT_EQ(pi->food, 0);
    EXPECT_EQ(pi->missiles, PlayerInfo::MAX_MISSILES);
  }
  onServer([&] { serverInfo->setLives(0); });
  frames(5);
  EXPECT_TRUE(clientInfo->bOutOfLives);
  onServer([&] {
    serverInfo->addScore(100);
    serverInfo->setLives(3);
  });
  frames(5);
  EXPECT_EQ(clientInfo->score, 2000005 + 2 * 50000);
  EXPECT_EQ(clientInfo->lives, 0);
}

TEST_F(SoloGameTest, ShipStaysInsideThePlayfield) {
  PlayerObject* ship = serverInfo->getShip();
  ASSERT_NE(ship, nullptr);
  for (int i = 0; i < 200 && ship->state != PlayerObject::IN_PLAY; i++) frame();  // after the fly-in
  ASSERT_EQ(ship->state, PlayerObject::IN_PLAY);
  struct Case {
    float dx, dy, x, y;
  };
  for (const Case& c : {Case{-5000.0f, 0.0f, -380.0f, -150.0f}, Case{0.0f, 5000.0f, -380.0f, 240.0f},
                        Case{9000.0f, -9000.0f, 380.0f, -210.0f}}) {
    clientInfo->localMotion.x += c.dx;
    clientInfo->localMotion.y += c.dy;
    frames(10);
    EXPECT_FLOAT_EQ(ship->basePosition.x, c.x);
    EXPECT_FLOAT_EQ(ship->basePosition.y, c.y);
  }
}

TEST_F(SoloGameTest, ShipFliesInDiesAndRespawnsOnTime) {
  PlayerObject* ship = serverInfo->getShip();
  ASSERT_NE(ship, nullptr);
  auto stateAfter = [&](double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += 0.02) frame();
    return ship->state;
  };
  // Fresh ships wait, fly in after one second and are in play one second later.
  for (int i = 0; i < 200 && ship->state != PlayerObject::IN_PLAY; i++) frame();
  ASSERT_EQ(ship->state, PlayerObject::IN_PLAY);
  onServer([&] { EXPECT_EQ(ship->takeDamage(nullptr, 5000, 1, 0, 0, 0, nullptr), 5000); });
  EXPECT_EQ(ship->state, PlayerObject::DESTROYED);
  frames(3);
  EXPECT_EQ(clientInfo->lives, PlayerInfo::START_LIVES - 1);
  EXPECT_EQ(stateAfter(0.8), PlayerObject::DESTROYED);
  EXPECT_EQ(stateAfter(0.2), PlayerObject::WAITING);
  EXPECT_EQ(stateAfter(1.0), PlayerObject::FLYING_IN);
  onServer([&] { EXPECT_EQ(ship->takeDamage(nullptr, 5000, 1, 0, 0, 0, nullptr), 0); });  // still arriving
  EXPECT_EQ(stateAfter(1.0), PlayerObject::IN_PLAY);
}
}  // namespace

namespace {

// An internet game against a stand-in master server: a UDP endpoint on this machine that the
// test answers by hand.
const Bytes kRegistration = {0xFB, 0xFC, 0xFD, 0xFE, 0x01, 0x02, 0x00, 0x03, 0x7F, 0x74, 0x1B, 0x7B, 0x14,
                             0x6E, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBC, 0x01, 0x00, 0x04, 0x00};
const Bytes kRegistered60 = {0x02, 0x00, 0x00, 0x70, 0x42};

class MasterServerExchangeTest : public SessionTest {
protected:
  void SetUp() override {
    SessionTest::SetUp();
    standIn = std::make_unique<NetConnection>(NetAddress(0, 0));
    ContextNetManager::masterServerAddress = NetAddress(NetConnection::LOOPBACK_IP, standIn->address.getPort());
    ContextNetManager::maxPlayers = 4;
    ContextNetManager::searchRange = 1;
    ContextNetManager::keyword.clear();
  }
  void TearDown() override {
    SessionTest::TearDown();
    ContextNetManager::masterServerAddress = NetAddress();
    standIn.reset();
  }
  // The next datagram the stand-in receives (bounded polling), as bytes; empty when none came.
  Bytes nextDatagram(NetAddress* from = nullptr) {
    for (int i = 0; i < 200000; i++) {
      if (Packet* p = standIn->receive()) {
        Bytes bytes(p->getBuffer(), p->getBuffer() + p->getSize());
        if (from) *from = p->address;
        standIn->releasePacket(p);
        return bytes;
      }
      std::this_thread::yield();
    }
    return {};
  }
  void reply(const Bytes& bytes, const NetAddress& to) {
    Packet p(Packet::MODE_SKIP1);
    Bytes copy = bytes;
    p.doBytes(copy.data(), static_cast<int>(copy.size()));
    standIn->sendRaw(&p, to);
  }
  // Frames until the manager's endpoint has taken the reply (the state or the log moves).
  void frameUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); i++) {
      frame(0.0001);
      std::this_thread::yield();
    }
  }
  // A new internet session (in place of the last one) registered and waiting for a match; `game`
  // is its endpoint, as the stand-in answers it.
  void startWaitingForMatch(NetAddress& game) {
    delete manager;
    manager = new ContextNetManager(ContextNetManager::GAME_INTERNET, false, false);
    Bytes first = nextDatagram(&game);
    while (first.size() == 5) first = nextDatagram(&game);  // the previous session's withdrawal
    ASSERT_EQ(first, kRegistration);
    game = NetAddress(NetConnection::LOOPBACK_IP, game.getPort());
    reply(kRegistered60, game);
    frameUntil([&] { return manager->state != ContextNetManager::REGISTERING; });
    ASSERT_EQ(manager->state, ContextNetManager::WAITINGFORMATCH);
  }
  std::unique_ptr<NetConnection> standIn;
};

TEST_F(MasterServerExchangeTest, RegistrationRetriesThreeTimesThenStops) {
  manager = new ContextNetManager(ContextNetManager::GAME_INTERNET, false, false);
  NetAddress from;
  EXPECT_EQ(nextDatagram(&from), kRegistration);
  EXPECT_EQ(from.getPort(), manager->masterConnection->address.getPort());
  for (int attempt = 2; attempt <= 3; attempt++) {
    for (int i = 0; i < 151; i++) frame();
    EXPECT_EQ(nextDatagram(), kRegistration) << attempt;
  }
  for (int i = 0; i < 151; i++) frame();
  EXPECT_EQ(manager->state, ContextNetManager::STOP);
  EXPECT_TRUE(contains(manager->messages, "Try running the network wizard again."));
  EXPECT_EQ(nextDatagram(), (Bytes{0xFB, 0xFC, 0xFD, 0xFE, 0x04}));  // withdrawal on STOP
}

TEST_F(MasterServerExchangeTest, RepliesCountOnlyInTheirStateAndFromTheMasterServer) {
  manager = new ContextNetManager(ContextNetManager::GAME_INTERNET, false, false);
  NetAddress game;
  ASSERT_EQ(nextDatagram(&game), kRegistration);
  game = NetAddress(NetConnection::LOOPBACK_IP, game.getPort());
  // A MATCH while registering and a REGISTERED from another endpoint change nothing.
  reply({0x03, 0x01, 0x02, 0x01, 0xA8, 0xC0, 0x61, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBC}, game);
  NetConnection stranger(NetAddress(0, 0));
  Packet p(Packet::MODE_SKIP1);
  Bytes registered = kRegistered60;
  p.doBytes(registered.data(), 5);
  stranger.sendRaw(&p, game);
  reply({0x02, 0x00, 0x00}, game);  // cut short
  for (int i = 0; i < 20; i++) frame(0.0001);
  EXPECT_EQ(manager->state, ContextNetManager::REGISTERING);
  reply(kRegistered60, game);
  frameUntil([&] { return manager->state != ContextNetManager::REGISTERING; });
  ASSERT_EQ(manager->state, ContextNetManager::WAITINGFORMATCH);
  EXPECT_EQ(manager->heartbeatInterval, 60.0);
  EXPECT_TRUE(contains(manager->messages, "Successful registration!"));
  reply({0x02, 0x00, 0x00, 0x20, 0x41}, game);  // a second REGISTERED (10 s) is ignored
  for (int i = 0; i < 20; i++) frame(0.0001);
  EXPECT_EQ(manager->heartbeatInterval, 60.0);
  // Joining the matched host: a probe to the peer, then the delay before connecting.
  reply({0x03, 0x00, 0x02, 0x01, 0xA8, 0xC0, 0x61, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBC}, game);
  frameUntil([&] { return manager->state != ContextNetManager::WAITINGFORMATCH; });
  EXPECT_EQ(manager->state, ContextNetManager::REMOTEHOSTDELAY);
  EXPECT_EQ(manager->peerAddress.toString(), "192.168.1.2:7777");
  EXPECT_TRUE(contains(manager->messages, "Matched with: 192.168.1.2:7777"));
  EXPECT_TRUE(contains(manager->messages, "Game is hosted remotely."));
  EXPECT_NE(engine.logText().find("Sent probe to 192.168.1.2:7777."), std::string::npos);
}

// The host waits CONNECT_WAIT (5 s) after a match. A joiner asks from the match on, through
// the whole of that wait, so that a late accept still lets it in; one that gets no answer
// says so, with the count of requests and the host's address, after the host has given up.
TEST_F(MasterServerExchangeTest, AJoinerAsksThroughTheHostsWholeWait) {
  struct Case {
    double acceptAt;  // seconds after the match; < 0: never
  } cases[] = {{4.8}, {-1.0}};
  for (const Case& c : cases) {
    NetAddress game;
    ASSERT_NO_FATAL_FAILURE(startWaitingForMatch(game));

    RecordingHost host(true, "host");
    host.connection = new NetConnection(NetAddress(0, 0));
    host.bOwnsConnection = true;
    host.maxConnections = 4;
    const uint16_t hostPort = host.connection->address.getPort();
    reply({0x03, 0x00, 0x01, 0x00, 0x00, 0x7F, uint8_t(hostPort), uint8_t(hostPort >> 8), 0x00, 0x00, 0x00, 0x00,
           0x00, 0xBC},
          game);
    frameUntil([&] { return manager->state != ContextNetManager::WAITINGFORMATCH; });
    ASSERT_EQ(manager->state, ContextNetManager::REMOTEHOSTDELAY);
    std::vector<double> requests;  // seconds after the match
    double t = 0.0;
    for (; t < 12.0 && manager->state != ContextNetManager::STOP && manager->state != ContextNetManager::PLAY;
         t += 0.02) {
      frame(0.02);
      if (c.acceptAt >= 0 && t >= c.acceptAt) {
        host.service();
        continue;
      }
      for (Packet* p = host.connection->receive(); p; p = host.connection->receive()) {
        if (p->getSize() >= 8 && p->getBuffer()[4] == NetHost::CONTROL_CONNECT) requests.push_back(t);
        host.connection->releasePacket(p);
      }
    }
    ASSERT_FALSE(requests.empty());
    EXPECT_LT(requests.front(), 0.5) << "asks from the match on";
    if (c.acceptAt >= 0) {
      EXPECT_EQ(manager->state, ContextNetManager::PLAY) << "accepted at " << c.acceptAt << " s";
      continue;
    }
    EXPECT_EQ(manager->state, ContextNetManager::STOP);
    EXPECT_GT(t, 5.5) << "the joiner outlasts the host's wait";
    EXPECT_GT(requests.back(), 5.0);
    EXPECT_GE(requests.size(), 20u);
    const std::string why = "CLIENT failure: Attempt " + std::to_string(requests.size()) +
                            ": No response. (127.0.0.1:" + std::to_string(hostPort) + ")";
    EXPECT_TRUE(contains(manager->messages, why)) << why;
    const std::string silent = "Nothing came back from the host at 127.0.0.1:" + std::to_string(hostPort) + ".";
    EXPECT_TRUE(contains(manager->messages, silent)) << silent;
    EXPECT_NE(engine.logText().find("> A router or firewall between you and the host blocks the game."), std::string::npos);
  }
}

// The host sits behind a home router that sends its datagrams from another public port than the
// one announced (the old mapping leads nowhere). The joiner moves its requests to the port the
// host's probe comes from and gets in; a probe from another address moves nothing. A joiner that
// heard its host but never got through says so.
TEST_F(MasterServerExchangeTest, AJoinerFollowsTheHostToThePortItsProbeComesFrom) {
  struct Case {
    bool bHostAnswers;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    NetAddress game;
    ASSERT_NO_FATAL_FAILURE(startWaitingForMatch(game));

    NetConnection oldMapping(NetAddress(0, 0));
    NetConnection stranger(NetAddress(0x7F000002, 0));
    RecordingHost host(true, "host");
    host.connection = new NetConnection(NetAddress(0, 0));
    host.bOwnsConnection = true;
    host.maxConnections = 4;
    const uint16_t announced = oldMapping.address.getPort();
    reply({0x03, 0x00, 0x01, 0x00, 0x00, 0x7F, uint8_t(announced), uint8_t(announced >> 8), 0x00, 0x00, 0x00, 0x00,
           0x00, 0xBC},
          game);
    frameUntil([&] { return manager->state != ContextNetManager::WAITINGFORMATCH; });
    ASSERT_EQ(manager->state, ContextNetManager::REMOTEHOSTDELAY);
    Packet probe(Packet::MODE_SKIP1);
    Bytes magic = {0xFB, 0xFC, 0xFD, 0xFE};
    probe.doBytes(magic.data(), 4);
    stranger.sendRaw(&probe, game);
    // Either the host's probe comes from its real port, or the announced port probes but what
    // is sent to it never reaches the host.
    (c.bHostAnswers ? *host.connection : oldMapping).sendRaw(&probe, game);
    int toOldMapping = 0;
    for (double t = 0.0; t < 12.0 && manager->state != ContextNetManager::STOP && manager->state != ContextNetManager::PLAY;
         t += 0.02) {
      frame(0.02);
      if (c.bHostAnswers) host.service();
      for (Packet* p = oldMapping.receive(); p; p = oldMapping.receive()) {
        toOldMapping += p->getSize() >= 8 && p->getBuffer()[4] == NetHost::CONTROL_CONNECT;
        oldMapping.releasePacket(p);
      }
      for (Packet* p = stranger.receive(); p; p = stranger.receive()) {
        ADD_FAILURE() << "a request went to the stranger";
        stranger.releasePacket(p);
      }
    }
    if (c.bHostAnswers) {
      EXPECT_EQ(manager->state, ContextNetManager::PLAY);
      EXPECT_EQ(host.connections.countChildren(), 1u);
      EXPECT_LE(toOldMapping, 2) << "the requests moved with the host's probe";
      continue;
    }
    EXPECT_EQ(manager->state, ContextNetManager::STOP);
    EXPECT_GT(toOldMapping, 20) << "a stranger's probe moves nothing";
    const std::string heard = "The host at 127.0.0.1:" + std::to_string(announced) + " was heard, but none of our";
    EXPECT_NE(engine.logText().find("> " + heard), std::string::npos) << heard;
  }
}

// A waiting game asks the master server again every 2 s, whatever its interval (60 s here), so
// that a match lost on the way is sent again while its peer still waits; matched, it asks no
// more. Its next session (Try again) comes from the same port, so that the master server takes
// it for the session it replaces; from another only while that port is taken, without a warning.
TEST_F(MasterServerExchangeTest, AWaitingGameAsksAgainFromThePortItKeeps) {
  NetAddress game;
  ASSERT_NO_FATAL_FAILURE(startWaitingForMatch(game));
  std::vector<double> asks;  // seconds after the registration was answered
  const auto collect = [&](double from, double until) {
    for (double t = from; t < until; t += 0.02) {
      frame(0.02);
      for (Packet* p = standIn->receive(); p; p = standIn->receive()) {
        if (p->getSize() > 5 && p->getBuffer()[5] == 0x00) asks.push_back(t);  // not hosting, no reply asked
        standIn->releasePacket(p);
      }
    }
  };
  collect(0.0, 7.0);
  ASSERT_EQ(asks.size(), 3u);
  for (size_t i = 0; i < asks.size(); ++i) EXPECT_NEAR(asks[i], 2.0 * double(i + 1), 0.1) << i;
  reply({0x03, 0x00, 0x02, 0x01, 0xA8, 0xC0, 0x61, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBC}, game);
  frameUntil([&] { return manager->state != ContextNetManager::WAITINGFORMATCH; });
  asks.clear();
  collect(0.0, 2.5);
  EXPECT_TRUE(asks.empty()) << "matched, it asks no more";

  NetAddress again;
  ASSERT_NO_FATAL_FAILURE(startWaitingForMatch(again));
  EXPECT_EQ(again, game) << "the next session keeps the port";
  delete manager;
  manager = nullptr;
  NetConnection taken(NetAddress(0, game.getPort()));
  ASSERT_TRUE(taken.isOpen());
  const size_t logged = engine.logText().size();
  ASSERT_NO_FATAL_FAILURE(startWaitingForMatch(again));
  EXPECT_NE(again.getPort(), game.getPort());
  EXPECT_EQ(engine.logText().find("WARNING", logged), std::string::npos) << engine.logText().substr(logged);
}

TEST_F(MasterServerExchangeTest, AnErrorStopsAndDoNotMatchHostsAtOnce) {
  manager = new ContextNetManager(ContextNetManager::GAME_INTERNET, false, false);
  NetAddress game;
  ASSERT_EQ(nextDatagram(&game), kRegistration);
  reply({0x00, 0x03, 0x4F, 0x4C, 0x4D}, NetAddress(NetConnection::LOOPBACK_IP, game.getPort()));
  frameUntil([&] { return manager->state != ContextNetManager::REGISTERING; });
  EXPECT_EQ(manager->state, ContextNetManager::STOP);
  EXPECT_TRUE(contains(manager->messages, "Received error: abc"));
  delete manager;
  manager = new ContextNetManager(ContextNetManager::GAME_INTERNET, true, true);
  Bytes heartbeat = nextDatagram(&game);
  while (!heartbeat.empty() && heartbeat.size() == 5) heartbeat = nextDatagram(&game);  // the withdrawal
  ASSERT_GE(heartbeat.size(), 6u);
  EXPECT_EQ(heartbeat[5], 0x0E);  // reply requested, do not match, friends
  reply(kRegistered60, NetAddress(NetConnection::LOOPBACK_IP, game.getPort()));
  frameUntil([&] { return manager->server != nullptr; });
  EXPECT_TRUE(manager->bLocalHost);
  EXPECT_FALSE(contains(manager->messages, "Waiting for match..."));
}

TEST_F(MasterServerExchangeTest, InGameMatchesProbeTheNewPeer) {
  manager = new ContextNetManager(ContextNetManager::GAME_INTERNET, false, false);
  ASSERT_EQ(nextDatagram(), kRegistration);
  const NetAddress peer(NetConnection::LOOPBACK_IP, standIn->address.getPort());
  struct Case {
    bool bHost;
    bool probed;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& k : cases) {
    Packet match(Packet::MODE_SKIP1);
    int32_t kind = 3;
    bool host = k.bHost;
    NetAddress address = peer;
    match.doInt(kind);
    match.doBool(host);
    match.doAddress(address);
    std::unique_ptr<Packet> in(readerOf(contentOf(match)));
    manager->nextHeartbeatTime = 0.0;
    manager->onInGameMasterServerPacket(in.get());
    EXPECT_EQ(manager->nextHeartbeatTime > 0.0, k.probed);
    if (k.probed) {
      EXPECT_EQ(nextDatagram(), (Bytes{0xFB, 0xFC, 0xFD, 0xFE}));
    }
  }
  EXPECT_NE(engine.logText().find("Duplicate packet?"), std::string::npos);
  EXPECT_NE(engine.logText().find("Got in-game packet (t="), std::string::npos);
}

}  // namespace

namespace {

class SessionScreenTest : public SessionVisuals {
protected:
  static bool shows(const MessageViewer* viewer, const std::string& text) {
    return std::find(viewer->lines.begin(), viewer->lines.end(), text) != viewer->lines.end();
  }
  static bool isShown(const MenuItemButton* button) { return !button->bHidden && !button->bDisabled; }
};

// The screen's widgets where the front end places them, the wait shown by the bar, the menu
// backdrop while waiting, and the player named after the current profile.
TEST_F(SessionScreenTest, ScreenShowsItsWidgetsWhileWaiting) {
  app->profileManager->newestHighScoreRow = 4;
  app->backdrop = new Context;
  ContextNetManager::playerName = "Zed";
  root = new ContextManager;
  manager = new ContextNetManager(ContextNetManager::GAME_LOCAL, false, false);
  root->addContext(manager);
  EXPECT_EQ(app->profileManager->newestHighScoreRow, -1) << "no high-score row is new any more";
  ASSERT_NE(manager->messages, nullptr);
  ASSERT_NE(manager->cancelButton, nullptr);
  ASSERT_NE(manager->tryAgainButton, nullptr);
  ASSERT_NE(manager->startAnywayButton, nullptr);
  ASSERT_NE(manager->countdownBar, nullptr);
  struct Place {
    const Renderable* widget;
    float x, y;
  };
  for (const Place& p : {Place{manager->cancelButton, -300.0f, -250.0f}, Place{manager->tryAgainButton, 0.0f, -250.0f},
                         Place{manager->startAnywayButton, 0.0f, -250.0f}, Place{manager->countdownBar, 0.0f, -250.0f}}) {
    EXPECT_FLOAT_EQ(p.widget->position.x, p.x);
    EXPECT_FLOAT_EQ(p.widget->position.y, p.y);
  }
  EXPECT_FLOAT_EQ(manager->messages->position.y, 250.0f);
  EXPECT_EQ(manager->messages->maxLines, 10u);
  const std::string& cancel = manager->cancelButton->caption;
  EXPECT_EQ(cancel.substr(cancel.size() - 8), "  Cancel") << "after the text's own glyph mark";
  EXPECT_EQ(manager->tryAgainButton->caption, "Try again");
  EXPECT_EQ(manager->startAnywayButton->caption, "Start anyway");
  EXPECT_TRUE(isShown(manager->cancelButton));
  EXPECT_FALSE(isShown(manager->tryAgainButton));
  EXPECT_FALSE(isShown(manager->startAnywayButton));
  EXPECT_TRUE(shows(manager->messages, "Waiting for our local client to connect..."));

  frame();
  ASSERT_EQ(manager->state, ContextNetManager::WAITLOCALCONNECT);
  EXPECT_FALSE(manager->countdownBar->bHidden) << "the wait for the local client shows the bar";
  EXPECT_GT(manager->countdownBar->value, 0.9f);
  EXPECT_LT(manager->countdownBar->value, 1.0f);
  EXPECT_EQ(manager->background, app->backdrop);
  EXPECT_TRUE(manager->bPointerVisible);
  runToPlay();
  EXPECT_TRUE(manager->countdownBar->bHidden);
  EXPECT_EQ(manager->background, nullptr);
  EXPECT_FALSE(manager->bPointerVisible);
  EXPECT_TRUE(shows(manager->messages, "Play!"));
  EXPECT_TRUE(shows(manager->client->messageViewer, "Player 'Ada' joined.")) << "the profile's name, not the default";
}

TEST_F(SessionScreenTest, ButtonsActOnlyWhileNoClientIsConnected) {
  startOnRoot(ContextNetManager::GAME_LOCAL);
  runToPlay();
  manager->cancelButton->bClicked = 1;
  frame();
  EXPECT_FALSE(manager->bDone) << "a click during the game does nothing";
  manager->client->quitReason = NetRole::QUIT_USER;
  frame();
  ASSERT_EQ(manager->state, ContextNetManager::STOP);
  EXPECT_TRUE(isShown(manager->tryAgainButton));
  EXPECT_FALSE(isShown(manager->startAnywayButton));
  EXPECT_TRUE(manager->countdownBar->bHidden);
}

// After the session ends the viewer shows the reason; only a solo game over opens the
// high-score screen on the root context, above the closing session screen.
TEST_F(SessionScreenTest, SoloGameOverOpensTheHighScores) {
  struct Case {
    int gameType, code;
    const char* reason;
    bool highScores;
  };
  for (const Case& c : {Case{ContextNetManager::GAME_LOCAL, NetRole::QUIT_GAME_OVER, "Game over.", true},
                        Case{ContextNetManager::GAME_LOCAL, NetRole::QUIT_USER, "User requested exit.", false},
                        Case{ContextNetManager::GAME_DOUBLE, NetRole::QUIT_GAME_OVER, "Game over.", false}}) {
    startOnRoot(c.gameType);
    runToPlay();
    manager->client->quitReason = c.code;
    frame();
    EXPECT_EQ(manager->state, ContextNetManager::STOP) << c.code;
    EXPECT_TRUE(manager->bDone) << c.code;
    EXPECT_TRUE(shows(manager->messages, c.reason)) << c.code;
    EXPECT_TRUE(shows(manager->messages, "Stop.")) << c.code;
    Context* top = root->getTopContext();
    const bool opened = top && top->getClass()->isDerivedFrom(&ContextHighScores::classRecord);
    EXPECT_EQ(opened, c.highScores) << c.gameType << " " << c.code;
    for (Context* screen = root->getTopContext(); screen; screen = root->getTopContext()) {
      root->removeChild(screen);
      if (screen != manager) delete screen;
    }
    endGame();
    delete root;
    root = nullptr;
  }
}

}  // namespace
