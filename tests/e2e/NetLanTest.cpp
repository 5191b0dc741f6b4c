// A local-network game as four players have it: a host and three joiners found by broadcast, every
// arrival on the host's screen, a minute of play, the same objects on every machine, a recording of the live game played back
// through the playback path; a joiner lost and another one joining, and the host lost.
#include <gtest/gtest.h>

#include "NetSessionPeer.h"
#include "net/QovNetwork.h"

// After the game's headers: the socket headers define macros that its names share.
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

constexpr double NET_LAN_TEST_WALL = 120.0;  // seconds a step of the test may take in wall time

// The host: hosts once nobody answers, plays until told to stop, pauses on command.
int hostScript(NetPeer& p) {
  p.startSession(ContextNetManager::GAME_LAN);
  if (!p.runUntil([&] { return p.state() == ContextNetManager::WAITINGFORREMOTE; }, 30)) return 10;
  p.report("hosting");
  int reported = -1;
  bool bPaused = false, bOver = false, bArrivals = false;
  while (p.state() != ContextNetManager::STOP) {
    p.play(0.2);
    if (p.connections() != reported) p.report("connections", std::to_string(reported = p.connections()));
    if (p.commanded("arrivals") && !bArrivals && p.manager->client) {
      bArrivals = true;
      p.play(1.0);
      p.report("arrivals", p.clientMessages());
    }
    if (p.commanded("pause") && !bPaused) {
      bPaused = true;
      const bool bOpened = p.runUntil(
          [&] {
            if (p.serverRoot()->contextOverlay) return true;
            p.pressPause();
            return false;
          },
          5);
      if (!bOpened) return 11;
      p.play(2.0);
      p.writeFile("map", NetPeer::objectMap(p.manager->client));
      p.writeFile("servermap", NetPeer::objectMap(p.manager->server));
      p.report("paused");
    }
    if (p.commanded("resume") && bPaused && p.serverRoot()->contextOverlay) p.closePause();
    if (p.commanded("gameover") && !bOver) {
      bOver = true;
      p.endInGameOver();
    }
  }
  p.report("stop", p.screenMessages());
  return 0;
}

// A joiner: finds the host by broadcast, plays, writes its objects once the pause has been on for
// a second, and reports the session manager's screen when the session ends. With `recording`,
// the client's traffic is recorded as the game's recorder writes it.
int joinerScript(NetPeer& p, bool recording) {
  p.startSession(ContextNetManager::GAME_LAN);
  const std::string recordingFile = p.folder + "/" + p.name + ".net";
  if (recording) {
    if (!p.runUntil([&] { return p.manager->client != nullptr; }, 5)) return 10;
    p.manager->client->recorder = new NetRecorder(recordingFile);
    p.manager->client->recorder->writeHeader(0, p.manager->client->stepPeriod, p.manager->client->netRandom);
  }
  if (!p.runUntil([&] { return p.state() == ContextNetManager::PLAY; }, 30)) return 11;
  const uint32_t hostUID = p.manager->client->hostUID;
  p.report("joined", std::to_string(hostUID));
  double pausedFor = 0.0;
  bool bWritten = false;
  while (p.state() != ContextNetManager::STOP) {
    p.play(0.2);
    MyRootObject* root = p.clientRoot();
    pausedFor = root && root->contextOverlay ? pausedFor + 0.2 : 0.0;
    if (pausedFor >= 1.0 && !bWritten) {
      bWritten = true;
      p.writeFile("map", NetPeer::objectMap(p.manager->client));
      p.report("paused");
    }
    if (recording && p.commanded("finish") && p.manager->client && p.manager->client->recorder) {
      p.writeFile("finalmap", NetPeer::objectMap(p.manager->client));
      // A playback finishes in the step of its last record, before that step can be seen: an
      // empty record after the game's last one lets the viewer see the state it left.
      Packet nothing(Packet::MODE_SKIP1);
      nothing.time = QovNetwork::getEngineTime();
      p.manager->client->recorder->recordPacket(&nothing);
      const bool bFinished = p.manager->client->recorder->finish();
      delete p.manager->client->recorder;
      p.manager->client->recorder = nullptr;
      // The header's host UID is known only now: it tells the playback which player is ours.
      std::fstream file(recordingFile, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(NetPlayback::HOST_UID_OFFSET);
      const uint8_t uid[4] = {uint8_t(hostUID), uint8_t(hostUID >> 8), uint8_t(hostUID >> 16), uint8_t(hostUID >> 24)};
      file.write(reinterpret_cast<const char*>(uid), 4);
      file.close();
      p.report("finished", bFinished && file ? "ok" : "failed");
    }
  }
  p.report("stop", p.screenMessages());
  return 0;
}

// Plays ./crash.QZ5.net (copied from `source`, when given) through the game-type menu's playback
// choice and reports the objects at the end and the screen's messages.
int viewerScript(NetPeer& p, const std::string& source) {
  if (!source.empty()) std::filesystem::copy_file(source, "crash.QZ5.net");
  p.manager = new ContextNetManager(ContextNetManager::GAME_PLAYBACK, false, false);
  p.app->activeNetManager = p.manager;
  std::string last;
  const bool bEnded = p.runUntil(
      [&] {
        if (p.manager->client && p.state() == ContextNetManager::PLAY) last = NetPeer::objectMap(p.manager->client);
        return p.state() == ContextNetManager::STOP;
      },
      600);
  p.writeFile("map", last);
  p.report("stop", p.screenMessages());
  return bEnded ? 0 : 12;
}

class NetLanTest : public ::testing::Test {
protected:
  std::string start(const std::string& name, std::function<int(NetPeer&)> script) {
    peers[name] = std::make_unique<PeerProcess>(folder.path(), name, std::move(script));
    return name;
  }
  PeerProcess& peer(const std::string& name) { return *peers.at(name); }
  // Hana hosts and the joiners find her by broadcast (`recording` records its traffic), until
  // she counts every one of them and herself.
  void startFourPlayers(const std::vector<std::string>& joiners, const std::string& recording) {
    start("Hana", hostScript);
    ASSERT_TRUE(peer("Hana").waitFor("hosting", NET_LAN_TEST_WALL)) << peer("Hana").reportText();
    for (const std::string& name : joiners)
      start(name, [bRecording = name == recording](NetPeer& p) { return joinerScript(p, bRecording); });
    for (const std::string& name : joiners) ASSERT_TRUE(peer(name).waitFor("joined", NET_LAN_TEST_WALL)) << name;
    const std::string all = std::to_string(joiners.size() + 1);
    ASSERT_TRUE(peer("Hana").waitForLatest("connections", all, NET_LAN_TEST_WALL)) << peer("Hana").reportText();
  }
  // After a failure: every player's report and the log lines that tell what happened.
  void TearDown() override {
    if (!HasFailure()) return;
    for (auto& [name, process] : peers) {
      process->waitExit(5);
      ADD_FAILURE() << name << " reported:\n" << process->reportText() << "log:\n" << process->notableLog();
    }
  }

  TempFolder folder;
  std::map<std::string, std::unique_ptr<PeerProcess>> peers;
};

TEST_F(NetLanTest, FourPlayersPlayAMinuteAndSeeTheSameGame) {
  QZ5_IN_PRIVATE_NETWORK();
  ASSERT_NO_FATAL_FAILURE(startFourPlayers({"Ivo", "Jun", "Kai"}, "Ivo"));
  // The host's player sees every arrival, those before its own client connected too (the first
  // joiner always comes first).
  peer("Hana").command("arrivals");
  std::string arrivals;
  ASSERT_TRUE(peer("Hana").waitFor("arrivals", NET_LAN_TEST_WALL, &arrivals)) << peer("Hana").reportText();
  for (const char* name : {"Hana", "Ivo", "Jun", "Kai"}) {
    const std::string line = "Player '" + std::string(name) + "' joined.|";
    const size_t at = arrivals.find(line);
    EXPECT_NE(at, std::string::npos) << name << " in " << arrivals;
    EXPECT_EQ(arrivals.find(line, at + 1), std::string::npos) << name << " twice in " << arrivals;
  }

  // A minute of play, then the host pauses: the world stands still and every machine holds the
  // same objects under the same UIDs.
  std::this_thread::sleep_for(std::chrono::duration<double>(60.0 / NetPeer::SPEED));
  peer("Hana").command("pause");
  ASSERT_TRUE(peer("Hana").waitFor("paused", NET_LAN_TEST_WALL)) << peer("Hana").reportText() << peer("Hana").waitExit(0);
  for (const char* name : {"Ivo", "Jun", "Kai"}) ASSERT_TRUE(peer(name).waitFor("paused", NET_LAN_TEST_WALL)) << name;
  const std::string map = peer("Hana").fileText("map");
  EXPECT_GT(std::count(map.begin(), map.end(), '\n'), 20) << map;
  EXPECT_EQ(map, peer("Hana").fileText("servermap"));
  for (const char* name : {"Ivo", "Jun", "Kai"}) EXPECT_EQ(peer(name).fileText("map"), map) << name;
  peer("Hana").command("resume");

  // Ivo's recording of the live game ends here.
  peer("Ivo").command("finish");
  ASSERT_TRUE(peer("Ivo").waitFor("finished", NET_LAN_TEST_WALL));
  EXPECT_EQ(peer("Ivo").reportText().find("finished failed"), std::string::npos);
  for (const char* name : {"Hana", "Ivo", "Jun", "Kai"}) peer(name).killNow();

  // The recording plays back through the playback choice and ends where the live game ended.
  // A playback runs on the game clock alone, so the viewer needs no pacing.
  start("Viewer", [this](NetPeer& p) {
    p.speed = NetPeer::UNPACED;
    return viewerScript(p, folder.path() + "/Ivo.net");
  });
  std::string screen;
  ASSERT_TRUE(peer("Viewer").waitFor("stop", 600, &screen)) << peer("Viewer").reportText();
  EXPECT_NE(screen.find("Playback finished.|"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("cannot be played"), std::string::npos) << screen;
  EXPECT_EQ(peer("Viewer").fileText("map"), peer("Ivo").fileText("finalmap"));
}

// A joiner's machine dies in a running game: its place is free once the host reports the drop,
// and a player starting right then gets in at once. Then the host's machine dies: every joiner
// is back on the session screen, saying why.
TEST_F(NetLanTest, ALostPlayersPlaceIsTakenAtOnceAndTheHostsLossEndsEveryGame) {
  QZ5_IN_PRIVATE_NETWORK();
  ASSERT_NO_FATAL_FAILURE(startFourPlayers({"Ivo", "Jun", "Kai"}, ""));
  std::this_thread::sleep_for(std::chrono::duration<double>(10.0 / NetPeer::SPEED));

  peer("Kai").killNow();
  ASSERT_TRUE(peer("Hana").waitForLatest("connections", "3", NET_LAN_TEST_WALL)) << peer("Hana").reportText();
  start("Lea", [](NetPeer& p) { return joinerScript(p, false); });
  EXPECT_TRUE(peer("Lea").waitFor("joined", NET_LAN_TEST_WALL)) << peer("Lea").reportText();
  EXPECT_TRUE(peer("Hana").waitForLatest("connections", "4", NET_LAN_TEST_WALL)) << peer("Hana").reportText();

  peer("Hana").killNow();
  for (const char* name : {"Ivo", "Jun", "Lea"}) {
    std::string screen;
    ASSERT_TRUE(peer(name).waitFor("stop", NET_LAN_TEST_WALL, &screen)) << name << ": " << peer(name).reportText();
    EXPECT_NE(screen.find("Disconnected from server.|"), std::string::npos) << name << ": " << screen;
    EXPECT_NE(screen.find("Stop.|"), std::string::npos) << name << ": " << screen;
    EXPECT_EQ(screen.find("Server is full."), std::string::npos) << name << ": " << screen;
    EXPECT_EQ(peer(name).waitExit(NET_LAN_TEST_WALL), 0) << name;
  }
}

// A game that ends in game over ends so on every machine: the host serves on until each joiner
// has acknowledged the last update, so its disconnect never overtakes the result.
TEST_F(NetLanTest, GameOverReachesEveryJoinerAsGameOver) {
  QZ5_IN_PRIVATE_NETWORK();
  start("Host", hostScript);
  ASSERT_TRUE(peer("Host").waitFor("hosting", NET_LAN_TEST_WALL)) << peer("Host").reportText();
  const char* joiners[] = {"Uma", "Vic", "Wes"};
  for (const char* name : joiners) start(name, [](NetPeer& p) { return joinerScript(p, false); });
  for (const char* name : joiners) ASSERT_TRUE(peer(name).waitFor("joined", NET_LAN_TEST_WALL)) << name;
  ASSERT_TRUE(peer("Host").waitForLatest("connections", "4", NET_LAN_TEST_WALL)) << peer("Host").reportText();
  peer("Host").command("gameover");
  for (const char* name : {"Host", "Uma", "Vic", "Wes"}) {
    std::string screen;
    ASSERT_TRUE(peer(name).waitFor("stop", NET_LAN_TEST_WALL, &screen)) << name << ": " << peer(name).reportText();
    EXPECT_NE(screen.find("Game over.|Stop.|"), std::string::npos) << name << ": " << screen;
    EXPECT_EQ(screen.find("Disconnected from server."), std::string::npos) << name << ": " << screen;
    EXPECT_EQ(peer(name).waitExit(NET_LAN_TEST_WALL), 0) << name;
  }
}

// In-house play on a LAN without internet: two machines, network namespaces joined by a veth
// pair on one subnet with no default route anywhere, find each other by broadcast. This process
// is the host's machine; the joiner moves into a namespace of its own, where the test hands it
// the other end of the pair. The joiner's address is added by hand without a broadcast address
// (`ip addr add` without `brd`), as players do on a cable between two machines.
TEST_F(NetLanTest, PlayersFindEachOtherOnALanWithoutADefaultRoute) {
  std::string why;
  if (!enterBareNetwork(why)) GTEST_SKIP() << "No private network namespace (needs root): " << why;
  if (std::system("ip link add qz5a type veth peer name qz5b && ip addr add 10.124.0.1/24 brd + dev qz5a && "
                  "ip link set qz5a up") != 0)
    GTEST_SKIP() << "No veth pair can be made here (ip link add ... type veth failed)";
  start("Host", hostScript);
  ASSERT_TRUE(peer("Host").waitFor("hosting", NET_LAN_TEST_WALL)) << peer("Host").reportText();
  start("Joiner", [](NetPeer& p) {
    if (unshare(CLONE_NEWNET) != 0) return 20;
    p.report("unshared");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (if_nametoindex("qz5b") == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (std::system("ip link set lo up && ip addr add 10.124.0.2/24 dev qz5b && ip link set qz5b up") != 0) return 21;
    p.report("routes", std::to_string(std::system("ip -4 route show default | grep -q .") == 0));
    return joinerScript(p, false);
  });
  ASSERT_TRUE(peer("Joiner").waitFor("unshared", NET_LAN_TEST_WALL)) << peer("Joiner").reportText();
  const std::string move = "ip link set qz5b netns " + std::to_string(peer("Joiner").pid);
  ASSERT_EQ(std::system(move.c_str()), 0) << move;
  ASSERT_TRUE(peer("Joiner").waitFor("routes 0", NET_LAN_TEST_WALL)) << "the joiner's machine has no default route: "
                                                        << peer("Joiner").reportText();
  ASSERT_NE(std::system("ip -4 route show default | grep -q ."), 0) << "nor has the host's";
  EXPECT_TRUE(peer("Joiner").waitFor("joined", NET_LAN_TEST_WALL)) << peer("Joiner").reportText();
  EXPECT_TRUE(peer("Host").waitForLatest("connections", "2", NET_LAN_TEST_WALL)) << peer("Host").reportText();
  peer("Host").killNow();
  std::string screen;
  ASSERT_TRUE(peer("Joiner").waitFor("stop", NET_LAN_TEST_WALL, &screen)) << peer("Joiner").reportText();
  EXPECT_NE(screen.find("Play!|"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Creating server"), std::string::npos) << "the joiner never hosted: " << screen;
  EXPECT_EQ(peer("Joiner").waitExit(NET_LAN_TEST_WALL), 0);
  // The refused limited broadcast is said once, not on every search step.
  const std::string log = peer("Joiner").fileText("log");
  int sendFailures = 0;
  for (size_t at = log.find("sendto() failed"); at != std::string::npos; at = log.find("sendto() failed", at + 1))
    sendFailures++;
  EXPECT_LE(sendFailures, 1) << log;
}

// A missing or damaged recording ends the playback with a message that says why.
TEST_F(NetLanTest, PlaybackOfAMissingOrDamagedRecordingSaysWhy) {
  const std::string damaged = folder.path() + "/damaged.net";
  std::ofstream(damaged, std::ios::binary) << "QZ5 but not a recording";
  const struct Case {
    const char* viewer;
    std::string source;
    const char* reason;
  } cases[] = {{"Missing", "", "cannot be played: it cannot be opened."},
               {"Damaged", damaged, "cannot be played: its header is cut short."}};
  for (const Case& c : cases) {
    start(c.viewer, [source = c.source](NetPeer& p) { return viewerScript(p, source); });
    std::string screen;
    ASSERT_TRUE(peer(c.viewer).waitFor("stop", NET_LAN_TEST_WALL, &screen)) << peer(c.viewer).reportText();
    EXPECT_NE(screen.find(c.reason), std::string::npos) << screen;
    EXPECT_NE(screen.find("Playback finished.|"), std::string::npos) << screen;
    EXPECT_EQ(peer(c.viewer).waitExit(NET_LAN_TEST_WALL), 0);
  }
}

// Something else holds the game port (another game that chose In-house in the same five
// seconds, or any program): the would-be host says so on its screen and stops; nothing ends.
TEST_F(NetLanTest, HostingOnATakenPortFailsSoftly) {
  QZ5_IN_PRIVATE_NETWORK();
  const int holder = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(ContextNetManager::LAN_PORT);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  start("Second", [](NetPeer& p) {
    p.startSession(ContextNetManager::GAME_LAN);
    p.runUntil([&] { return p.state() == ContextNetManager::STOP; }, 30);
    p.report("stop", p.screenMessages());
    return 0;
  });
  std::string screen;
  ASSERT_TRUE(peer("Second").waitFor("stop", NET_LAN_TEST_WALL, &screen)) << peer("Second").reportText();
  EXPECT_NE(screen.find("No replies. Creating server...|SERVER failure: WSAEADDRINUSE|"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Stop.|"), std::string::npos) << screen;
  EXPECT_EQ(peer("Second").waitExit(NET_LAN_TEST_WALL), 0);
  close(holder);
}

}  // namespace
