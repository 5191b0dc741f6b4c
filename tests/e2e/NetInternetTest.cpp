// Internet games through the stand-in master server and web server (qz5-lobby): two players
// matched (one hosts, one joins), a third matched into the running game, friends matched only
// by their keyword, and the network test screen learning the master server from nettest.php.
#include <gtest/gtest.h>

#include <cstring>

#include "NetSessionPeer.h"
#include "frontend/MenuItemButton.h"
#include "frontend/ProfileManager.h"
#include "online/ContextCareerUpload.h"
#include "online/ContextNetTest.h"
#include "online/HttpUpload.h"
#include "support/OnlineScreenFixture.h"

namespace {

// Plays internet games between separate player processes that meet through a lobby process, and
// drives the network test screen and the uploads against the same lobby from the test's own
// process. Each player runs internetScript and tells the test what it sees through named reports,
// which the test awaits with waitFor. The lobby must be up before a player starts, because the
// player is handed the lobby's address. At the end every player is told to quit, and its exit code
// is checked.
constexpr double NET_INTERNET_TEST_WALL = 120.0;

// A player of an internet game: the master server comes from the environment, as a person
// hosting with the stand-in sets it. Reports "playing host|joiner", or "nomatch" with the
// screen when the master server found nobody; then plays until told to quit.
int internetScript(NetPeer& p, const std::string& master, bool bFriends, const std::string& keyword) {
  // The final 1 replaces a value inherited from the environment. It is set ahead of startSession
  // so that the session begins with the lobby's address in place.
  setenv("QZ5_MASTER_SERVER", master.c_str(), 1);
  HstRecord& settings = *p.app->hstRecord;
  // Zeroing the whole field and copying at most size - 1 characters keeps the last byte zero, so a
  // keyword that is too long is cut but still terminated.
  std::memset(settings.netKeyword, 0, sizeof settings.netKeyword);
  std::strncpy(settings.netKeyword, keyword.c_str(), sizeof settings.netKeyword - 1);
  settings.maxPlayers = 4;
  p.startSession(ContextNetManager::GAME_INTERNET, bFriends, false);
  bool bNoMatchReported = false;
  const bool bPlaying = p.runUntil(
      [&] {
        // The message can still be on the screen at later looks, so the flag limits it to one
        // report. Finding nobody does not end the wait: the player stays in the session until it
        // plays, stops, is told to quit or 300 seconds pass.
        if (!bNoMatchReported && p.screenMessages().find("No suitable games found.") != std::string::npos) {
          bNoMatchReported = true;
          p.report("nomatch", p.screenMessages());
        }
        return p.state() == ContextNetManager::PLAY || p.state() == ContextNetManager::STOP || p.commanded("quit");
      },
      300);
  // The wait also succeeds on STOP and on "quit", so the state is checked as well. Returning 0
  // here lets a player that never found a game pass the exit check in TearDown; a test that needed
  // it to play notices the absent "playing" report instead.
  if (!bPlaying || p.state() != ContextNetManager::PLAY) {
    p.report("notplaying", p.screenMessages());
    return 0;
  }
  p.report("playing", p.manager->bLocalHost ? "host" : "joiner");
  // No count equals -1, so the first look always produces a report, even for 0 connections.
  int reported = -1;
  while (p.state() == ContextNetManager::PLAY && !p.commanded("quit")) {
    p.play(0.2);
    // Only the peer that has a server reports, and only when the count changed: looks that see 1,
    // 2, 2, 3 give three reports. The assignment inside the argument remembers the value just
    // sent.
    if (p.manager->server && p.connections() != reported) p.report("connections", std::to_string(reported = p.connections()));
  }
  return 0;
}

class NetInternetTest : public ::testing::Test {
protected:
  // Needs startLobby first, since it reads the lobby's address. The lambda captures copies, so the
  // script does not depend on this call's arguments staying alive.
  void start(const std::string& name, bool bFriends = false, const std::string& keyword = "") {
    const std::string master = lobby->masterAddress();
    peers[name] = std::make_unique<PeerProcess>(folder.path(), name, [=](NetPeer& p) {
      return internetScript(p, master, bFriends, keyword);
    });
  }
  PeerProcess& peer(const std::string& name) { return *peers.at(name); }
  void startLobby() {
    lobby = std::make_unique<LobbyProcess>(folder.path());
    ASSERT_TRUE(lobby->isRunning()) << lobby->output();
  }
  // All players get "quit" before the first wait, so they wind down together rather than one after
  // another. The lobby's output comes last so that a bad exit code also brings it into the failure
  // text.
  void TearDown() override {
    for (auto& [name, process] : peers) process->command("quit");
    for (auto& [name, process] : peers) EXPECT_EQ(process->waitExit(NET_INTERNET_TEST_WALL), 0) << name;
    if (HasFailure() && lobby) ADD_FAILURE() << "lobby:\n" << lobby->output();
  }

  // Members are destroyed in reverse order: the players first, then the lobby, and last the folder
  // that both were given.
  TempFolder folder;
  std::unique_ptr<LobbyProcess> lobby;
  std::map<std::string, std::unique_ptr<PeerProcess>> peers;
};

TEST_F(NetInternetTest, TwoPlayersAreMatchedAndAThirdJoinsTheRunningGame) {
  QZ5_IN_PRIVATE_NETWORK();
  startLobby();
  start("Ana");
  start("Ben");
  std::string ana, ben;
  ASSERT_TRUE(peer("Ana").waitFor("playing", NET_INTERNET_TEST_WALL, &ana)) << peer("Ana").reportText();
  ASSERT_TRUE(peer("Ben").waitFor("playing", NET_INTERNET_TEST_WALL, &ben)) << peer("Ben").reportText();
  EXPECT_NE(ana, ben) << "one hosts, one joins";
  // Either player may become the host. The reports are "host" or "joiner" and were just expected
  // to differ, so Ana's alone settles it.
  const std::string host = ana == "host" ? "Ana" : "Ben";
  // Cem starts only once the host counts both players, so he meets a game already running instead
  // of competing for the first match.
  ASSERT_TRUE(peer(host).waitFor("connections 2", NET_INTERNET_TEST_WALL)) << peer(host).reportText();

  start("Cem");
  std::string cem;
  ASSERT_TRUE(peer("Cem").waitFor("playing", NET_INTERNET_TEST_WALL, &cem)) << peer("Cem").reportText();
  EXPECT_EQ(cem, "joiner");
  EXPECT_TRUE(peer(host).waitFor("connections 3", NET_INTERNET_TEST_WALL)) << peer(host).reportText();
  EXPECT_NE(lobby->output().find("into the game hosted by"), std::string::npos) << lobby->output();
}

TEST_F(NetInternetTest, FriendsAreMatchedOnlyByTheirKeyword) {
  QZ5_IN_PRIVATE_NETWORK();
  startLobby();
  // Dia's and Eli's keywords differ only in case and are still expected to match, while Fay's fits
  // neither.
  start("Dia", true, "Orange");
  start("Eli", true, "orange");
  start("Fay", true, "apple");
  std::string dia, eli, fay;
  ASSERT_TRUE(peer("Dia").waitFor("playing", NET_INTERNET_TEST_WALL, &dia)) << peer("Dia").reportText();
  ASSERT_TRUE(peer("Eli").waitFor("playing", NET_INTERNET_TEST_WALL, &eli)) << peer("Eli").reportText();
  EXPECT_NE(dia, eli);
  ASSERT_TRUE(peer("Fay").waitFor("nomatch", NET_INTERNET_TEST_WALL, &fay)) << peer("Fay").reportText();
  EXPECT_NE(fay.find("Registering...|Successful registration!|Waiting for match...|No suitable games found."),
            std::string::npos)
      << fay;
  // A timeout of 0 looks only at what has been reported so far, without waiting for more.
  EXPECT_FALSE(peer("Fay").waitFor("playing", 0)) << peer("Fay").reportText();
}

// The network wizard's test asks the stand-in's nettest.php and keeps the master server it names.
class NetTestScreenTest : public OnlineScreenFixture {};

TEST_F(NetTestScreenTest, TheNetworkTestLearnsTheMasterServerFromTheStandIn) {
  TempFolder folder;
  LobbyProcess lobby(folder.path());
  ASSERT_TRUE(lobby.isRunning()) << lobby.output();
  // Clearing the stored address first means that the match below can only come from the answer to
  // the request.
  app->hstRecord->masterServerAddress = NetAddress();
  useWebHost(lobby.webHost());
  ContextNetTest* page = open(new ContextNetTest);
  clickNext();
  // The button is disabled while the request runs, so its release marks the end.
  ASSERT_TRUE(frameUntil([&] { return !page->nextButton->bDisabled; })) << "the request never ended";
  EXPECT_EQ(app->hstRecord->masterServerAddress.toString(), lobby.masterAddress());
  EXPECT_EQ(ContextNetOptions::masterServer().toString(), lobby.masterAddress());
}

// The uploads reach the stand-in's folders and its tables show them; a request without its
// record is refused and stores nothing.
TEST_F(NetTestScreenTest, UploadsAreStoredAndShownInTheTables) {
  TempFolder folder;
  LobbyProcess lobby(folder.path());
  ASSERT_TRUE(lobby.isRunning()) << lobby.output();
  // Returns the final status with the reply on success, or with the status text otherwise. A null
  // part sends no record, as the table requests do. After 30 seconds the loop gives up and returns
  // the last polled status, which fails the comparison with STATUS_DONE.
  auto request = [&](const std::string& path, const char* part, const std::vector<uint8_t>& bytes) {
    auto upload = HttpUpload::create(lobby.webHost(), path);
    if (part) upload->addPart(part, "upload.bin", bytes.data(), uint32_t(bytes.size()));
    upload->start();
    int status = HttpUpload::STATUS_RUNNING;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (status != HttpUpload::STATUS_DONE && status != HttpUpload::STATUS_FAILED &&
           std::chrono::steady_clock::now() < deadline)
      if ((status = upload->poll()) == HttpUpload::STATUS_RUNNING || status == HttpUpload::STATUS_IDLE)
        std::this_thread::yield();
    return std::make_pair(status, status == HttpUpload::STATUS_DONE ? upload->reply : upload->statusText);
  };
  HstRecord& record = *app->hstRecord;
  record.insertHighScore("Zoe", 123456, 3, 1, true);
  app->profileManager->createProfile("Quill");
  const auto career = ContextCareerUpload::buildCareerRecord(record, app->profileManager->current());

  const auto scores = request("/qz5/highscoreupload.php", "HSTfile", record.toBytes());
  EXPECT_EQ(scores.first, HttpUpload::STATUS_DONE) << scores.second;
  const auto careers = request("/qz5/careerupload.php", "PROfile", {career.begin(), career.end()});
  EXPECT_EQ(careers.first, HttpUpload::STATUS_DONE) << careers.second;
  // The part name differs from the "HSTfile" accepted above, so the request arrives without its
  // record.
  const auto empty = request("/qz5/highscoreupload.php", "other", {1, 2, 3});
  EXPECT_EQ(empty, std::make_pair(int(HttpUpload::STATUS_FAILED), std::string("Failed with HTTP status code 400")));

  // Directories are walked but not counted. One score and one career make 2; a file kept from the
  // refused request would make 3.
  size_t stored = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path() + "/lobby-data"))
    stored += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(stored, 2u);
  const auto table = request("/qz5/highscoretable.php", nullptr, {});
  // Matching both cells in one string ties the score to the name in the same row.
  EXPECT_NE(table.second.find("<td>Zoe</td><td>123456</td>"), std::string::npos) << table.second;
  const auto careerTable = request("/qz5/careertable.php", nullptr, {});
  EXPECT_NE(careerTable.second.find("<td>Quill</td>"), std::string::npos) << careerTable.second;
}

}  // namespace
