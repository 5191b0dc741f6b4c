// The real game started on a display that does not answer: an X server whose packets a firewall
// drops (the game in a network namespace of its own), one that is stopped, and a Wayland socket
// nobody answers. The game gives up within seconds with the no-display line, and a close asked
// for while it waits ends it at once.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "e2e/DesktopGame.h"
#include "e2e/XDesktop.h"
#include "platform/win32/Win32Process.h"
#include "support/GameFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

// An address of a documentation network: nobody answers there.
const std::string kFarDisplay = "198.51.100.7:0";

// This process moves into a network namespace of its own whose default route leads to a link
// where a firewall drops every packet for the far display: a connect to it waits unanswered.
bool enterDroppingNetwork() {
  return unshare(CLONE_NEWNET) == 0 &&
         std::system("ip link set lo up && ip link add qz5far type veth peer name qz5end && "
                     "ip addr add 10.9.0.1/24 dev qz5far && ip link set qz5far up && ip link set qz5end up && "
                     "ip route add default dev qz5far && iptables -w 30 -A OUTPUT -d 198.51.100.7 -j DROP") == 0;
}

// "" when a child can enter such a namespace, else why not.
std::string droppingNetworkProblem() {
  const pid_t child = fork();
  if (child == 0) _exit(enterDroppingNetwork() ? 0 : 1);
  if (child < 0) return "no child process";
  switch (GameFolder::waitExit(child, 120)) {
    case 0: return "";
    case -1: return "making a network namespace with a firewall took over 120 s";
    default: return "no network namespace with a firewall can be made here (needs root, ip and iptables)";
  }
}

// How the game is told to stop while it waits for the display.
enum class Close { NONE, SIGTERM_SIGNAL, STOP_REQUEST };

struct Ending {
  int code = -1;
  Clock::duration afterAwaiting{};  // from before the game began to await the display to its end
  // From then until the game, asked to close, let go of the display's connection: the wait's end,
  // which comes before the game's exit (a loaded machine may make that slow).
  Clock::duration untilLetGo{};
  std::string errors;
};

// The game's own limit on the display's answer, counted from its start of the wait: a game deaf
// to a close ends no sooner than this after that start, however quick the machine.
constexpr std::chrono::seconds kAnswerLimit{8};
// Far beyond that limit and short of what the libraries alone would wait (Xlib two minutes on an
// unanswered TCP connect, for ever on a stopped server or compositor), however slow the machine.
constexpr std::chrono::seconds kGivenUpWithin{60};

// The environment of a start on the X display alone.
std::vector<std::string> onXDisplay(const std::string& display) {
  return {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY=" + display};
}

// Whether the process holds a socket: the display's connection, once it is awaited.
bool holdsASocket(pid_t pid) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable).string().rfind("socket:", 0) == 0) return true;
  }
  return false;
}

// Starts the game, held just before it opens its window, however long its start takes; lets it
// go on to await the display, asks it to close once it holds the connection (when asked to), and
// waits for its end. The game's end is timed before the stop request's own (which gives the game
// 2 s) is waited for.
Ending runUntilItEnds(GameFolder& game, std::vector<std::string> environment, Close close, bool bDroppingNetwork) {
  const std::string errorFile = (game.root / "stderr.txt").string();
  const std::string stopFile = (game.root / "stop.txt").string();
  environment.push_back(std::string(TEST_STOP_VARIABLE) + "=window");
  const pid_t pid = game.start({}, 0, environment, errorFile,
                               [bDroppingNetwork] { return !bDroppingNetwork || enterDroppingNetwork(); });
  Ending ending;
  if (pid <= 0 || !GameFolder::waitStopped(pid, 120)) {
    ADD_FAILURE() << "the game did not reach its window: " << readWholeFile(errorFile);
    return ending;
  }
  const Clock::time_point awaiting = Clock::now();
  kill(pid, SIGCONT);
  pid_t stop = 0;
  if (close != Close::NONE) {
    // Where the connection is never seen (taken and given up on at once), the close comes anyway.
    XDesktop::poll(int(kAnswerLimit.count()) / 2, [pid] { return holdsASocket(pid); }, pid);
    if (close == Close::SIGTERM_SIGNAL) kill(pid, SIGTERM);
    if (close == Close::STOP_REQUEST) stop = game.start({"-U3stop"}, 0, {}, stopFile);
    // A process that has ended holds nothing; it is left to be reaped below.
    XDesktop::poll(int(kGivenUpWithin.count()), [pid] { return !holdsASocket(pid); });
    ending.untilLetGo = Clock::now() - awaiting;
  }
  ending.code = GameFolder::waitExit(pid, int(kGivenUpWithin.count()) + 30);
  ending.afterAwaiting = Clock::now() - awaiting;
  ending.errors = readWholeFile(errorFile);
  // The line the test stop writes is no word of the game's to the player.
  const std::string stopNote = "Stopped at step 'window' (" + std::string(TEST_STOP_VARIABLE) + ").\n";
  if (ending.errors.rfind(stopNote, 0) == 0) ending.errors.erase(0, stopNote.size());
  if (stop > 0) {
    // A copy still starting has told of no save: "It closed."
    EXPECT_EQ(GameFolder::waitExit(stop, 30), STOP_NOT_SAVED) << readWholeFile(stopFile);
  }
  return ending;
}

// Given up on by the game's own limit, not by the libraries' waits; or, on a close, the wait
// ended before that limit could have ended it (the game began that wait only once it was let go
// on), and the game ended after.
void expectEndedInTime(const Ending& ending, Close close) {
  EXPECT_LT(ending.afterAwaiting, kGivenUpWithin);
  if (close != Close::NONE) {
    EXPECT_LT(ending.untilLetGo, kAnswerLimit) << "the close did not end the wait";
  }
}

}  // namespace

// DISPLAY names a machine whose packets are dropped: Xlib alone would wait two minutes, deaf to
// every close. The game gives up after its own 8 s with one line naming the display, or ends on
// a SIGTERM or -U3stop before those 8 s are up; the lock is free every time.
TEST(UnansweredDisplayTest, UnreachableDisplayIsGivenUpOnAndACloseEndsTheWait) {
  if (const std::string problem = droppingNetworkProblem(); !problem.empty()) GTEST_SKIP() << problem;
  for (Close close : {Close::NONE, Close::SIGTERM_SIGNAL, Close::STOP_REQUEST}) {
    SCOPED_TRACE(int(close));
    GameFolder game("qz5far");
    const Ending ending = runUntilItEnds(game, onXDisplay(kFarDisplay), close, true);
    if (close == Close::NONE) {
      EXPECT_EQ(ending.code, 1) << ending.errors;
      EXPECT_EQ(ending.errors.find('\n'), ending.errors.size() - 1) << "one line: " << ending.errors;
      EXPECT_NE(ending.errors.find("DISPLAY=" + kFarDisplay), std::string::npos) << ending.errors;
      EXPECT_NE(ending.errors.find("did not answer"), std::string::npos) << ending.errors;
    } else {
      EXPECT_EQ(ending.code, 0) << ending.errors;
      EXPECT_EQ(ending.errors, "") << "a close is no failure";
    }
    expectEndedInTime(ending, close);
    EXPECT_TRUE(lockIsFree(game));
  }
}

// An X server that is stopped takes the connection but never answers it: given up on the same
// way, and a SIGTERM ends the wait.
TEST(UnansweredDisplayTest, StoppedServerIsGivenUpOnAndASignalEndsTheWait) {
  if (!XDesktop::hasProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
  XDesktop desktop;
  ASSERT_TRUE(desktop.start(false)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
  const pid_t server = XDesktop::lockHolder("/tmp/.X" + desktop.display.substr(1) + "-lock");
  ASSERT_GT(server, 0);
  ASSERT_EQ(kill(server, SIGSTOP), 0);
  // Going on before the desktop ends: a stopped server would not end.
  struct Resume {
    pid_t server;
    ~Resume() { kill(server, SIGCONT); }
  } resume{server};
  for (Close close : {Close::NONE, Close::SIGTERM_SIGNAL}) {
    SCOPED_TRACE(int(close));
    GameFolder game("qz5stopped");
    const Ending ending = runUntilItEnds(game, onXDisplay(desktop.display), close, false);
    EXPECT_EQ(ending.code, close == Close::NONE ? 1 : 0) << ending.errors;
    expectEndedInTime(ending, close);
    if (close == Close::NONE) {
      EXPECT_NE(ending.errors.find("DISPLAY=" + desktop.display + ", WAYLAND_DISPLAY unset; x11: the X server did not answer"),
                std::string::npos)
          << ending.errors;
    }
    EXPECT_TRUE(lockIsFree(game));
  }
}

// A listening socket that never takes a connection: a server that is stopped. At a path, or
// (abstract) under a name only Linux's abstract namespace holds.
class SilentSocket {
public:
  SilentSocket(const std::string& name, bool bAbstract) : fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = bAbstract ? 1 : 0;
    if (name.size() + offset >= sizeof(address.sun_path)) return;
    std::memcpy(address.sun_path + offset, name.data(), name.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + name.size());
    bListening = bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 8) == 0;
  }
  ~SilentSocket() { close(fd); }
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;
  int fd;
  bool bListening = false;
};

// A Wayland socket whose compositor never answers (stopped, or hung): libwayland alone would wait
// for ever. Given up on the same way, and a SIGTERM ends the wait. With an X server that does not
// answer either, the X server alone is asked and given up on within the time.
TEST(UnansweredDisplayTest, StoppedWaylandCompositorIsGivenUpOnAndASignalEndsTheWait) {
  TempFolder runtime;
  SilentSocket compositor(runtime.path() + "/wayland-q", false);
  ASSERT_TRUE(compositor.bListening) << std::strerror(errno);
  // A display number no X server on the machine has.
  std::optional<SilentSocket> xServer;
  int number = 949;
  while (!(xServer && xServer->bListening) && ++number < 1950) {
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    if (!std::filesystem::exists(name)) xServer.emplace(name, true);
  }
  ASSERT_TRUE(xServer && xServer->bListening);
  const std::vector<std::string> wayland = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY=wayland-q",
                                            "XDG_RUNTIME_DIR=" + runtime.path()};
  struct Case {
    const char* what;
    std::string display;
    Close close;
    std::string said;
  } cases[] = {
      {"Wayland", "", Close::NONE, "WAYLAND_DISPLAY=wayland-q; wayland: the Wayland compositor did not answer within 8 s"},
      {"Wayland, SIGTERM", "", Close::SIGTERM_SIGNAL, ""},
      // DISPLAY set: X11 alone is tried, as SDL 2 orders the drivers.
      {"Wayland and X", ":" + std::to_string(number), Close::NONE,
       "WAYLAND_DISPLAY=wayland-q; x11: the X server did not answer within 8 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder game("qz5silent");
    std::vector<std::string> environment = wayland;
    environment.push_back(c.display.empty() ? "DISPLAY" : "DISPLAY=" + c.display);
    const Ending ending = runUntilItEnds(game, environment, c.close, false);
    EXPECT_EQ(ending.code, c.close == Close::NONE ? 1 : 0) << ending.errors;
    expectEndedInTime(ending, c.close);
    EXPECT_NE(ending.errors.find(c.said), std::string::npos) << ending.errors;
    EXPECT_TRUE(lockIsFree(game));
  }
}

// A compositor that answers the first connection (the game's own question) and then hangs: SDL's
// Wayland start would wait on it for ever. The game tries SDL's start in a process of its own,
// gives up on it within seconds with the Wayland line, and a close signal ends that wait at once
// (-U3stop sends the same signal; the waits before it show that it is sent).
class HangingCompositor {
public:
  explicit HangingCompositor(const std::string& path) : listening(path, false) {
    if (listening.bListening) answering = std::thread([this] { answerTheFirst(); });
  }
  ~HangingCompositor() {
    bDone = true;
    if (answering.joinable()) answering.join();
    for (int fd : taken) close(fd);
  }
  HangingCompositor(const HangingCompositor&) = delete;
  HangingCompositor& operator=(const HangingCompositor&) = delete;
  bool listens() const { return listening.bListening; }

private:
  // Each connection is taken and kept; the first one's request gets a reply.
  void answerTheFirst() {
    while (!bDone) {
      pollfd entry{listening.fd, POLLIN, 0};
      if (poll(&entry, 1, 50) <= 0) continue;
      const int fd = accept4(listening.fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      taken.push_back(fd);
      if (taken.size() > 1) continue;
      char request[12];
      pollfd asked{fd, POLLIN, 0};
      if (poll(&asked, 1, 10000) > 0 && recv(fd, request, sizeof(request), 0) > 0)
        send(fd, request, sizeof(request), MSG_NOSIGNAL);
    }
  }

  SilentSocket listening;
  std::atomic<bool> bDone{false};
  std::vector<int> taken;
  std::thread answering;
};

// A process of the machine that has the parent, 0 when none has (from /proc/N/stat: "pid (name)
// state ppid ...").
pid_t childOf(pid_t parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string stat = readWholeFile((entry.path() / "stat").string());
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + nameEnd + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
      return pid_t(std::atoi(stat.c_str()));
  }
  return 0;
}

// Seconds from the machine's boot to now (/proc/uptime).
double secondsSinceBoot() {
  double seconds = -1;
  std::sscanf(readWholeFile("/proc/uptime").c_str(), "%lf", &seconds);
  return seconds;
}

// Seconds from the machine's boot to the process's start, as the kernel recorded it (field 22 of
// /proc/N/stat, in clock ticks); -1 when the process is gone.
double startSinceBoot(pid_t pid) {
  const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return -1;
  unsigned long long ticks = 0;
  // Fields 3 to 21 are skipped: state, ppid, ... itrealvalue.
  if (std::sscanf(stat.c_str() + nameEnd + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                  &ticks) != 1)
    return -1;
  return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

TEST(UnansweredDisplayTest, HangingWaylandStartIsGivenUpOnAndACloseEndsTheWait) {
  for (Close close : {Close::NONE, Close::SIGTERM_SIGNAL}) {
    SCOPED_TRACE(int(close));
    TempFolder runtime;
    HangingCompositor compositor(runtime.path() + "/wayland-h");
    ASSERT_TRUE(compositor.listens()) << std::strerror(errno);
    GameFolder game("qz5hanging");
    const std::string errorFile = (game.root / "stderr.txt").string();
    const Clock::time_point started = Clock::now();
    const pid_t pid = game.start(
        {}, 0, {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY=wayland-h", "XDG_RUNTIME_DIR=" + runtime.path()},
        errorFile);
    // The close comes while SDL's Wayland start is tried, in a process of the game's own.
    pid_t trial = 0;
    ASSERT_TRUE(XDesktop::poll(60, [&] { return (trial = childOf(pid)) > 0; }, pid)) << readWholeFile(errorFile);
    const double trialBegun = startSinceBoot(trial);
    ASSERT_GE(trialBegun, 0.0) << "the trial ended before it was seen";
    if (close == Close::SIGTERM_SIGNAL) kill(pid, SIGTERM);
    // The trial's age when it is gone: it ends with the wait, before the game's exit (which a
    // loaded machine may make slow).
    XDesktop::poll(int(kGivenUpWithin.count()), [&] { return startSinceBoot(trial) != trialBegun; });
    const double trialAge = secondsSinceBoot() - trialBegun;
    const int code = GameFolder::waitExit(pid, int(kGivenUpWithin.count()) + 30);
    const std::string errors = readWholeFile(errorFile);
    if (close == Close::NONE) {
      EXPECT_EQ(code, 1) << errors;
      EXPECT_LT(Clock::now() - started, kGivenUpWithin);
      EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
      EXPECT_NE(errors.find("Wayland could not be used (DISPLAY unset, WAYLAND_DISPLAY=wayland-h; "), std::string::npos)
          << errors;
      EXPECT_NE(errors.find("did not finish within 10 s"), std::string::npos) << errors;
      EXPECT_FALSE(std::filesystem::exists(game.dataPath / "3.72")) << "a start that showed nothing leaves no data folder";
    } else {
      EXPECT_EQ(code, 0) << errors;
      // The trial alone would hold the game its 10 s, counted from after the trial's process
      // began: the close ended it before.
      EXPECT_LT(trialAge, 10.0) << "the close did not end the trial";
      EXPECT_EQ(errors, "") << "a close is no failure";
    }
    EXPECT_EQ(childOf(pid), 0);
    EXPECT_TRUE(lockIsFree(game));
  }
}
