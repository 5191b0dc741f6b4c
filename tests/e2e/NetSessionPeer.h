#pragma once
// Network games end to end: each player is a process of its own, forked from the test, that
// runs the real session code (ContextNetManager with its roles, real UDP sockets, the whole
// game flow with waves) on an engine of its own, in a data folder of its own, at a fixed step
// paced to the wall clock. The test itself runs in a network namespace of its own, so LAN
// broadcasts never leave the machine. Players report what happened as lines in a file of the
// shared folder; the test reads them, sends commands by creating files and signals only the
// processes it started.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/ContextNetOptions.h"
#include "frontend/HstRecord.h"
#include "frontend/MessageViewer.h"
#include "game/GameFlow.h"
#include "net/NetPlayback.h"
#include "net/NetRecorder.h"
#include "support/DieWithTheTest.h"
#include "support/HostileTraffic.h"

// This process moves into a new network namespace with only loopback up. Loopback also gets a
// LAN-like address and the default route, so that broadcasts are sent from that address as
// they are on a real network (from 127.0.0.1's host scope the kernel would send them from
// 0.0.0.0). False, with the reason, when that is not possible (not root, no namespaces here).
inline bool enterPrivateNetwork(std::string& why) {
  if (unshare(CLONE_NEWNET) != 0) {
    why = std::string("unshare(CLONE_NEWNET) failed: ") + std::strerror(errno);
    return false;
  }
  if (std::system("ip link set lo up && ip addr add 10.123.0.1/24 dev lo && "
                  "ip route add default dev lo src 10.123.0.1") != 0) {
    why = "could not bring up loopback in the new namespace (ip)";
    return false;
  }
  return true;
}

// This process moves into a new network namespace with only loopback up: no other address, no
// default route (a machine on a LAN without internet, once a veth end is added).
inline bool enterBareNetwork(std::string& why) {
  if (unshare(CLONE_NEWNET) != 0) {
    why = std::string("unshare(CLONE_NEWNET) failed: ") + std::strerror(errno);
    return false;
  }
  if (std::system("ip link set lo up") != 0) {
    why = "could not bring up loopback in the new namespace (ip)";
    return false;
  }
  return true;
}

// This process (before it starts any thread) moves into the network namespace made as `name` by
// `ip netns add`: a machine of a network the test has laid out. False when it cannot.
inline bool enterNamedNetwork(const std::string& name) {
  const int fd = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool bEntered = setns(fd, CLONE_NEWNET) == 0;
  close(fd);
  return bEntered;
}

// Skips the test, saying why, when no namespace can be made.
#define QZ5_IN_PRIVATE_NETWORK()                                                                  \
  do {                                                                                            \
    std::string why;                                                                              \
    if (!enterPrivateNetwork(why)) GTEST_SKIP() << "No private network namespace (needs root): " << why; \
  } while (0)

// One player: the game as HostileTraffic sets it up, driven by a script in a forked process.
class NetPeer : public HostileTraffic {
public:
  static constexpr double FRAME = 0.02;  // seconds of game time per frame
  static constexpr double SPEED = 2.0;   // game seconds per wall second
  static constexpr double UNPACED = 0.0;  // a `speed`: frames as fast as they run
  // Game seconds a paced peer runs flat out to make up for a stall. More than a few frames would
  // let game time race past wall time after a stall: a wait such as the joiner's for an accept
  // would pass before anyone could answer it.
  static constexpr double MAX_CATCH_UP = 0.1;

  NetPeer(std::string folder, std::string name) : folder(std::move(folder)), name(std::move(name)) {}
  void TestBody() override {}

  // What the scripts reach of the session.
  using SoloSession::app;
  using SoloSession::clientRoot;
  using SoloSession::manager;
  using SoloSession::serverRoot;
  using HostileTraffic::localPlayer;

  void begin() {
    SetUp();
    profile().setName(name);
    report("engine", engine.folder());
    wallStart = std::chrono::steady_clock::now();
  }
  // The log goes to the shared folder (name.log), for the test to show when something failed.
  void end() {
    report("exit");
    TearDown();
    std::error_code error;
    std::filesystem::copy_file(logPath(), folder + "/" + name + ".log",
                               std::filesystem::copy_options::overwrite_existing, error);
  }
  using HostileTraffic::logPath;

  // The session as the network-options screen starts it.
  void startSession(int gameType, bool bFriendsGame = false, bool bDoNotMatch = false) {
    ContextNetOptions::fillNetManagerSettings();
    manager = new ContextNetManager(gameType, bFriendsGame, bDoNotMatch);
    app->activeNetManager = manager;
  }
  // An internet game through the master server at `master` (as a person hosting the stand-in
  // sets it, in the environment), with room for four players and no keyword.
  void startInternetSession(const std::string& master, bool bDoNotMatch) {
    setenv("QZ5_MASTER_SERVER", master.c_str(), 1);
    HstRecord& settings = *app->hstRecord;
    std::memset(settings.netKeyword, 0, sizeof settings.netKeyword);
    settings.maxPlayers = 4;
    startSession(ContextNetManager::GAME_INTERNET, false, bDoNotMatch);
  }
  // Ends the session and deletes its screen, as a player going back to the menu does: a game in
  // play is left first (false when it does not end within `limit` game seconds).
  bool closeSession(double limit) {
    if (state() == ContextNetManager::PLAY && !leaveSession(limit)) return false;
    delete manager;
    manager = nullptr;
    app->activeNetManager = nullptr;
    return true;
  }

  // One line "key value" appended to this player's report.
  void report(const std::string& key, const std::string& value = "") {
    std::ofstream(folder + "/" + name + ".report", std::ios::app) << key << " " << value << "\n";
  }
  bool commanded(const std::string& command) const {
    return std::filesystem::exists(folder + "/" + name + "." + command);
  }

  // Frames at `speed` x real time until done() holds (true) or `limit` game seconds pass (false).
  template <class F>
  bool runUntil(F done, double limit) {
    const double start = gameTime;
    while (!done()) {
      if (gameTime - start > limit) return false;
      if (speed != UNPACED && !isFrameDue()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // pacing, not waiting
        continue;
      }
      drive();
      frame(FRAME);
      if (bRender && manager) manager->renderContents();
      gameTime += FRAME;
    }
    return true;
  }
  void play(double seconds) {
    runUntil([] { return false; }, seconds);
  }

  // True while game time is behind wall time x speed. A peer further behind than MAX_CATCH_UP
  // first drops the rest of its lag (its clock goes on from where it stands).
  bool isFrameDue() {
    const auto now = std::chrono::steady_clock::now();
    const double lag = std::chrono::duration<double>(now - wallStart).count() * speed - gameTime;
    if (lag > MAX_CATCH_UP)
      wallStart += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>((lag - MAX_CATCH_UP) / speed));
    return lag > 0.0;
  }

  // The local ship sweeps the field and fires, as a player would.
  void drive() {
    if (!manager || !manager->client || manager->client->getConnectionCount() == 0) return;
    PlayerInfo* me = localPlayer();
    if (!me) return;
    const int i = static_cast<int>(gameTime / FRAME);
    me->bFireHeld = true;
    me->bMissileHeld = i % 50 == 0;
    me->localMotion.x += (i / 45) % 2 ? -10.0f : 10.0f;
    me->localMotion.y += (i / 23) % 2 ? -5.0f : 5.0f;
  }

  int state() const { return manager ? manager->state : 0; }
  int connections() const { return manager && manager->server ? manager->server->getConnectionCount() : 0; }

  // The role's replicated objects, one "uid class" line each, by UID.
  static std::string objectMap(NetRole* role) {
    std::map<int32_t, std::string> sorted;
    for (const auto& [uid, object] : role->objectMap) sorted[uid] = object ? object->getClass()->name : "(null)";
    std::string out;
    for (const auto& [uid, cls] : sorted) out += std::to_string(uid) + " " + cls + "\n";
    return out;
  }
  void writeFile(const std::string& suffix, const std::string& text) {
    std::ofstream(folder + "/" + name + "." + suffix, std::ios::binary) << text;
  }
  // The session manager's screen lines, and the game's message list, each line ending in '|'.
  std::string screenMessages() const { return linesOf(*manager->messages); }
  std::string clientMessages() const { return linesOf(*manager->client->messageViewer); }
  static std::string linesOf(const MessageViewer& viewer) {
    std::string all;
    for (const std::string& line : viewer.lines) all += line + "|";
    return all;
  }

  // The local player hits the pause key: its controls carry the key to the server.
  void pressPause() {
    if (PlayerInfo* me = localPlayer()) me->keyHit = MyRootObject::KEY_ESCAPE;
  }
  void closePause() {
    withRole(manager->server, [&] { serverRoot()->skipOverlay(); });
  }
  // The host's game goes to game over, as when every player is out of lives.
  void endInGameOver() {
    onServer([&] { serverGc()->rpc_setStateDelayed(GameFlow::GAME_OVER, 0.0); });
  }
  // Leaves the session (as the pause menu's quit does) and waits for its end screen.
  bool leaveSession(double limit) {
    if (manager->client) manager->client->quitReason = NetRole::QUIT_USER;
    return runUntil([&] { return state() == ContextNetManager::STOP; }, limit);
  }

  std::string folder, name;
  bool bRender = false;  // draw the session every frame, as the screen does
  // Game seconds per wall second. Peers of one game keep SPEED; a process whose clock nobody
  // else shares (a playback) may run UNPACED.
  double speed = SPEED;
  double gameTime = 0.0;
  std::chrono::steady_clock::time_point wallStart;
};

// The lines of a player's report that start with `key`.
inline int countReportLines(const std::string& report, const std::string& key) {
  int count = 0;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) count += line.rfind(key + " ", 0) == 0;
  return count;
}

// A forked process inherits the locks other threads hold at that moment, the allocator's among
// them, and would wait on them for ever. A test's own threads that work while processes are
// forked (relays) do each round's work under a shared hold of this gate; a fork waits for them.
// A forked child has a gate of its own: its copy of its parent's is held by the parent's thread,
// which a lock's owner check does not see as the child's, so it can be neither unlocked nor taken.
inline std::shared_mutex*& forkGateOfThisProcess() {
  static std::shared_mutex* gate = new std::shared_mutex;
  return gate;
}
inline std::shared_mutex& forkGate() { return *forkGateOfThisProcess(); }

// The child dies with the test program, and may fork in turn.
inline pid_t forkWithTheTestsThreadsAtRest() {
  std::unique_lock<std::shared_mutex> resting(forkGate());
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    resting.release();
    forkGateOfThisProcess() = new std::shared_mutex;
    if (!dieWithTheTest(parent)) _exit(127);
  }
  return child;
}

// A forked player process; killed (SIGKILL) when still running at destruction.
class PeerProcess {
public:
  PeerProcess(const std::string& folder, const std::string& name, std::function<int(NetPeer&)> script)
      : folder(folder), name(name) {
    std::fflush(nullptr);
    pid = forkWithTheTestsThreadsAtRest();
    if (pid == 0) {
      // The child never returns into the test: whatever happens ends here, with its exit code.
      int code = 3;
      try {
        NetPeer peer(folder, name);
        peer.begin();
        code = script(peer);
        peer.end();
      } catch (const std::exception& e) {
        std::ofstream(folder + "/" + name + ".report", std::ios::app) << "fatal " << e.what() << "\n";
        code = 4;
      }
      std::fflush(nullptr);
      _exit(code);
    }
  }
  ~PeerProcess() {
    if (pid > 0 && !exited) killNow();
  }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  std::string reportText() const {
    std::ifstream in(folder + "/" + name + ".report");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Polls the report for a line starting with `key` for up to `seconds`; the rest of the line.
  bool waitFor(const std::string& key, double seconds, std::string* value = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      const bool bEnded = exited || hasExited();  // before reading: what it wrote is all there is
      std::istringstream text(reportText());
      for (std::string line; std::getline(text, line);)
        if (line.rfind(key + " ", 0) == 0 || line == key) {
          if (value) *value = line.size() > key.size() ? line.substr(key.size() + 1) : "";
          return true;
        }
      if (bEnded || std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // Polls the report until the newest line starting with `key` says `value` (older lines do
  // not count), for up to `seconds`.
  bool waitForLatest(const std::string& key, const std::string& value, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      const bool bEnded = exited || hasExited();
      std::istringstream text(reportText());
      std::string latest;
      bool bFound = false;
      for (std::string line; std::getline(text, line);)
        if (line.rfind(key + " ", 0) == 0) latest = line.substr(key.size() + 1), bFound = true;
      if (bFound && latest == value) return true;
      if (bEnded || std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  void command(const std::string& what) { std::ofstream(folder + "/" + name + "." + what) << "\n"; }
  // Killed at once; its log is kept in the shared folder and its engine folder removed.
  void killNow() {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    exited = true;
    std::string engineFolder;
    if (!waitFor("engine", 0, &engineFolder) || engineFolder.empty()) return;
    std::error_code error;
    std::filesystem::copy_file(engineFolder + "/" + kGameShortNameText + ".log", folder + "/" + name + ".log",
                               std::filesystem::copy_options::overwrite_existing, error);
    std::filesystem::remove_all(engineFolder, error);
  }
  bool hasExited() {
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    return exited;
  }
  // The exit code once the process ends within `seconds` (-1: still running, killed).
  int waitExit(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!hasExited() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!hasExited()) {
      killNow();
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string fileText(const std::string& suffix) const {
    std::ifstream in(folder + "/" + name + "." + suffix, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The lines of its log (kept once it exited) that tell how its session went: states, joins,
  // refusals, drops, warnings; each after the milliseconds since the log began; at most `limit`
  // characters.
  std::string notableLog(size_t limit = 6000) const {
    static const char* const marks[] = {"WARNING", "isconnect", "State=", "failure", "FULL", "dropping it",
                                        "Accepting connection", "asking again", "second place", "already exists",
                                        "answers from", "Sent probe"};
    std::string notable;
    std::istringstream log(fileText("log"));
    unsigned long elapsed = 0;  // a line starts "+N\t" when N ms passed since the line before
    for (std::string line; std::getline(log, line);) {
      if (line.size() > 1 && line[0] == '+') elapsed += std::strtoul(line.c_str() + 1, nullptr, 10);
      for (const char* mark : marks)
        if (line.find(mark) != std::string::npos) {
          notable += std::to_string(elapsed) + " ms " + line.substr(line.find('\t') + 1) + "\n";
          break;
        }
    }
    return notable.substr(0, limit);
  }

  std::string folder, name;
  pid_t pid = -1;
  int status = 0;
  bool exited = false;
};

// The stand-in master and web server (qz5-lobby, built beside the test) on `bind` (127.0.0.1
// unless given) with free ports and any further options; stopped with SIGTERM.
class LobbyProcess {
public:
  // `fileLimit`: its open-file limit, soft and hard (0: the test's own).
  explicit LobbyProcess(const std::string& folder, double interval = 2.0, std::vector<std::string> options = {},
                        std::string bind = "127.0.0.1", rlim_t fileLimit = 0)
      : outPath(folder + "/lobby.out"), bindAddress(std::move(bind)) {
    const std::string binary = std::string(QZ5_BINARY_DIR) + "/bin/qz5-lobby";
    const std::string data = folder + "/lobby-data", seconds = std::to_string(interval);
    std::fflush(nullptr);
    pid = forkWithTheTestsThreadsAtRest();
    if (pid == 0) {
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      const rlimit files{fileLimit, fileLimit};
      if (fileLimit > 0 && setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(126);
      std::vector<std::string> args{"qz5-lobby", "--bind", bindAddress, "--udp-port", "0", "--http-port", "0",
                                    "--data", data, "--interval", seconds};
      args.insert(args.end(), options.begin(), options.end());
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    // A starved machine (ten lobbies starting at once on two busy cores) may take long to start
    // one; one that ended is not waited for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline && !parsePorts() && isAlive())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~LobbyProcess() {
    if (!isAlive()) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  LobbyProcess(const LobbyProcess&) = delete;
  LobbyProcess& operator=(const LobbyProcess&) = delete;

  bool isRunning() const { return udpPort > 0 && httpPort > 0; }
  // Still running (not exited, not a zombie).
  bool isAlive() const {
    if (bReaped) return false;
    const pid_t ended = pid > 0 ? waitpid(pid, nullptr, WNOHANG) : pid;
    bReaped = ended == pid || (ended < 0 && errno != EINTR);
    return !bReaped;
  }
  pid_t processId() const { return pid; }
  std::string masterAddress() const { return bindAddress + ":" + std::to_string(udpPort); }
  std::string webHost() const { return bindAddress + ":" + std::to_string(httpPort); }
  std::string output() const {
    std::ifstream in(outPath);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  int udpPort = 0, httpPort = 0;

private:
  // The first line: "qz5-lobby: master server on 127.0.0.1:U (UDP), web server on http://127.0.0.1:H/, ..."
  // (another address with --bind).
  bool parsePorts() {
    const std::string text = output();
    return std::sscanf(text.c_str(), "qz5-lobby: master server on %*[0-9.]:%d (UDP), web server on http://%*[0-9.]:%d/",
                       &udpPort, &httpPort) == 2;
  }

  std::string outPath;
  pid_t pid = -1;
  mutable bool bReaped = false;  // ended and waited for: its pid may be another process's now
  std::string bindAddress;
};
