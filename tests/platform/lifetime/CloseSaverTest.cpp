#include "platform/lifetime/CloseSaver.h"

#include <SDL.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/lifetime/DisplayWait.h"
#include "platform/lifetime/StateLock.h"
#include "platform/win32/Win32Window.h"

// Each case runs in a child of its own (the saver is installed once per process) whose "game" tells
// the test what it did through a pipe, one letter per step: 'm' the close saved on the main thread,
// 't' saved on the saver's thread, 'X' a save while the main thread was changing the game's state,
// 'G' game code run after a wait. The verdicts are what happened, never how long it took; the
// bounds only end a child that would otherwise never end.
namespace {
using namespace std::chrono_literals;

constexpr int kEndedInstead = 7;  // the installed end
constexpr int kRanToItsEnd = 0;

int reportPipe = -1;         // the child's end of the pipe to the test
int displayPipe = -1;     // the child's "display": reading it waits until the test writes
std::atomic<bool> bChangingState{false};
std::atomic<bool> bCloseAsked{false};

void tellTest(char letter) {
  if (write(reportPipe, &letter, 1) != 1) _exit(3);
}

bool saveOnce() {
  static bool bSaved = false;
  if (bSaved) return false;
  bSaved = true;
  if (bChangingState.load()) tellTest('X');
  tellTest(gettid() == getpid() ? 'm' : 't');
  return true;
}

void endInsteadInChild() { _exit(kEndedInstead); }

void onCloseSignalInChild(int) {
  bCloseAsked.store(true);
  CloseSaver::onCloseSignal();
}

// A frame's game code: the state is changed meanwhile.
void changeTheState(std::chrono::milliseconds span) {
  bChangingState.store(true);
  std::this_thread::sleep_for(span);
  bChangingState.store(false);
}

// A present that never comes back until the test lets it (a stopped X server).
void waitOnTheDisplay() {
  DisplayWait wait;
  tellTest('w');
  char byte = 0;
  while (read(displayPipe, &byte, 1) != 1)
    if (errno != EINTR) _exit(4);
}

// What the main thread does once the close signal's handler is installed.
void waitsOnAStoppedDisplay() {
  waitOnTheDisplay();
  tellTest('G');
}
void takesTheCloseBetweenFrames() {
  tellTest('w');
  while (!bCloseAsked.load()) {
    changeTheState(10ms);
    DisplayWait wait;  // a present
    std::this_thread::sleep_for(5ms);
  }
  saveOnce();
}
void staysInGameCodeThenWaitsOnAStoppedDisplay() {
  tellTest('w');
  while (!bCloseAsked.load()) std::this_thread::sleep_for(5ms);
  changeTheState(3s);  // longer than the grace
  waitsOnAStoppedDisplay();
}
// A present that draws for longer than the grace after the signal (but less than a starved
// game is given), then comes back.
void drawsLongerThanTheGraceThenTakesTheClose() {
  {
    DisplayWait wait;
    tellTest('w');
    while (!bCloseAsked.load()) {
    }
    const auto drawnBy = std::chrono::steady_clock::now() +
                         std::chrono::duration<double>(CloseSaver::GRACE_SECONDS + CloseSaver::STARVED_GRACE_SECONDS) / 2;
    while (std::chrono::steady_clock::now() < drawnBy) {
    }
  }
  saveOnce();
}
// A present whose work a starved processor does not finish.
void spinsInAPresent() {
  DisplayWait wait;
  tellTest('w');
  for (;;) {
  }
}

struct SaverOutcome {
  std::string told;
  int status = -1;
};

class SaverChild {
public:
  // `nice` and `cpu` (>= 0) place the child before it starts its game.
  SaverChild(void (*game)(), int nice = 0, int cpu = -1) {
    int toTest[2], toChild[2];
    if (pipe(toTest) != 0 || pipe(toChild) != 0) return;
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(5);
      close(toTest[0]);
      close(toChild[1]);
      reportPipe = toTest[1];
      displayPipe = toChild[0];
      if (cpu >= 0) pinToCpu(0, cpu);
      if (nice != 0 && setpriority(PRIO_PROCESS, 0, nice) != 0) _exit(6);
      CloseSaver::install(saveOnce, endInsteadInChild);
      struct sigaction action {};
      action.sa_handler = onCloseSignalInChild;
      action.sa_flags = SA_RESTART;  // as the game's
      sigemptyset(&action.sa_mask);
      sigaction(SIGTERM, &action, nullptr);
      game();
      _exit(kRanToItsEnd);
    }
    close(toTest[1]);
    close(toChild[0]);
    fromChild = toTest[0];
    displayOfChild = toChild[1];
  }
  ~SaverChild() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(fromChild);
    close(displayOfChild);
  }
  SaverChild(const SaverChild&) = delete;
  SaverChild& operator=(const SaverChild&) = delete;

  static void pinToCpu(pid_t who, int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(who, sizeof set, &set);
  }

  // Reads what the child tells until it has told `until` (a letter) or `seconds` passed.
  bool awaitTold(char until, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (told.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd in{fromChild, POLLIN, 0};
      if (poll(&in, 1, 100) == 1) {
        char letter = 0;
        if (read(fromChild, &letter, 1) != 1) return false;
        told += letter;
      }
    }
    return told.find(until) != std::string::npos;
  }

  void letTheDisplayGoOn() {
    const char byte = 1;
    if (write(displayOfChild, &byte, 1) != 1) ADD_FAILURE() << "the child's display is gone";
  }

  // The child's end and all it told; a child that has not ended within `seconds` is killed.
  SaverOutcome end(int seconds) {
    SaverOutcome outcome;
    for (int i = 0; i < seconds * 50 && outcome.status < 0; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid)
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      else
        std::this_thread::sleep_for(20ms);
    }
    if (outcome.status < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
    char letter = 0;  // the child's end of the pipe is closed: the rest, then the end of the file
    while (read(fromChild, &letter, 1) == 1) told += letter;
    outcome.told = told;
    return outcome;
  }

  pid_t pid = -1;
  std::string told;

private:
  int fromChild = -1;
  int displayOfChild = -1;
};
}  // namespace

// A close signal's save comes on the saver's thread while the main thread waits on the display
// (never while it changes the game's state), and the main thread, back from that wait, runs no
// game code: the process ends. A main thread that takes the close between its frames, or after a
// present that kept drawing past the grace, saves it itself, once, and goes on to its own end.
TEST(CloseSaverTest, SavesInPlaceOfAMainThreadThatWaitsOnTheDisplayOnly) {
  const struct Case {
    const char* what;
    void (*game)();
    std::string told;  // from the first wait on
    int status;
  } cases[] = {
      {"a display that does not answer", waitsOnAStoppedDisplay, "wt", kEndedInstead},
      {"a close taken between frames", takesTheCloseBetweenFrames, "wm", kRanToItsEnd},
      {"game code longer than the grace, then a displayPipe that does not answer",
       staysInGameCodeThenWaitsOnAStoppedDisplay, "wwt", kEndedInstead},
      {"a present that draws past the grace (a loaded machine)", drawsLongerThanTheGraceThenTakesTheClose, "wm",
       kRanToItsEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaverChild child(c.game);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(child.awaitTold('w', 60)) << child.told;
    kill(child.pid, SIGTERM);
    if (c.status == kEndedInstead) {
      EXPECT_TRUE(child.awaitTold('t', 60)) << "no save while the main thread waits: " << child.told;
      child.letTheDisplayGoOn();
    }
    const SaverOutcome outcome = child.end(60);
    EXPECT_EQ(outcome.told, c.told);
    EXPECT_EQ(outcome.status, c.status);
  }
}

// Starved of the processor (at nice 19 on a core that busy loops keep busy), a main thread whose
// present never finishes still has the close saved: the saver's thread needs little processor
// time.
TEST(CloseSaverTest, SavesOnAStarvedProcessor) {
  const int cpu = sched_getcpu();
  ASSERT_GE(cpu, 0);
  std::vector<pid_t> loops;
  for (int i = 0; i < 4; ++i) {
    const pid_t loop = fork();
    if (loop == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      SaverChild::pinToCpu(0, cpu);
      for (;;) {
      }
    }
    loops.push_back(loop);
  }
  {
    SaverChild child(spinsInAPresent, 19, cpu);
    EXPECT_TRUE(child.awaitTold('w', 120)) << child.told;
    kill(child.pid, SIGTERM);
    EXPECT_TRUE(child.awaitTold('t', 120)) << "no save from a starved close: " << child.told;
  }
  for (const pid_t loop : loops) {
    kill(loop, SIGKILL);
    waitpid(loop, nullptr, 0);
  }
}

// The state is one thread's at a time, nested holds count, and a wait on the displayPipe frees it
// for others only while it lasts.
TEST(CloseSaverTest, TheStateIsOneThreadsAndAWaitLetsItGo) {
  StateLock::take();
  StateLock::take();
  const auto tryElsewhere = [] {
    bool bTaken = false;
    std::thread([&] {
      bTaken = StateLock::tryTake();
      if (bTaken) StateLock::letGo();
    }).join();
    return bTaken;
  };
  EXPECT_FALSE(tryElsewhere());
  {
    DisplayWait wait;
    EXPECT_FALSE(StateLock::isHeldHere());
    EXPECT_GT(CloseSaver::displayWaitSince(), 0.0);
    EXPECT_TRUE(tryElsewhere());
  }
  EXPECT_EQ(CloseSaver::displayWaitSince(), 0.0);
  EXPECT_TRUE(StateLock::isHeldHere());
  StateLock::letGo();
  EXPECT_FALSE(tryElsewhere()) << "one of two holds let go";
  StateLock::letGo();
  EXPECT_TRUE(tryElsewhere());
  {
    DisplayWait wait;  // without the state: nothing to let go, no wait for a saver to act in
    EXPECT_EQ(CloseSaver::displayWaitSince(), 0.0);
  }
}

namespace {
// For each event SDL adds on the main thread (as it reads the display), whether the main thread
// held the game's state meanwhile.
int noteTheStateAsSdlAddsAnEvent(void* heldWhileRead, SDL_Event*) {
  if (gettid() == getpid()) static_cast<std::vector<bool>*>(heldWhileRead)->push_back(StateLock::isHeldHere());
  return 0;
}

LRESULT quietWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}
}  // namespace

// The event pump reads the display (SDL's poll, which a stopped X server holds) with the game's
// state let go, so that a close signal's save can be made meanwhile, and takes it back after.
// SDL calls its event watches back within the poll, on the thread that polls.
TEST(CloseSaverTest, TheEventPumpReadsTheDisplayWithTheStateLetGo) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = quietWindowProc;
  windowClass.lpszClassName = "CloseSaverTest.Pump";
  ASSERT_NE(RegisterClassExA(&windowClass), 0);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "Pump", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr) << displayProblem();
  std::vector<bool> heldWhileRead;
  SDL_AddEventWatch(noteTheStateAsSdlAddsAnEvent, &heldWhileRead);
  StateLock::take();
  MSG message{};
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
  const bool bHeldAfter = StateLock::isHeldHere();
  StateLock::letGo();
  SDL_DelEventWatch(noteTheStateAsSdlAddsAnEvent, &heldWhileRead);
  DestroyWindow(window);
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  EXPECT_TRUE(bHeldAfter) << "the pump did not take the state back";
  ASSERT_FALSE(heldWhileRead.empty()) << "SDL added no event while the pump read the display";
  EXPECT_EQ(std::count(heldWhileRead.begin(), heldWhileRead.end(), true), 0)
      << "of " << heldWhileRead.size() << " events, read with the state held";
}
