/*
 * Drives the window layer through its message queue: each test posts messages, raises signals or
 * pushes an SDL event, then pumps the queue and checks what the window procedure recorded. The
 * fixture registers a class and creates a fresh window per test, and the procedure appends to one
 * shared list that must be cleared before each scenario. Closing runs as a chain, from WM_CLOSE
 * through WM_DESTROY to a quit message with exit code 7. The tests without the fixture cover
 * requests that come before a window or after the close, and the opener hook.
 */
#include "platform/win32/Win32Window.h"

#include <signal.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/shell/ShellExecute.h"
#include "platform/win32/Win32MessageBox.h"

namespace {
// Shared by all tests here because a window procedure is a plain function and cannot reach the
// fixture. It outlives each test, so whoever starts a scenario clears it.
std::vector<std::pair<UINT, WPARAM>> received;

LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  received.emplace_back(message, wParam);
  if (message == WM_DESTROY) {
    // 7 differs from the -1 that drain() returns when the queue runs empty, so a test can tell a
    // real quit from no quit.
    PostQuitMessage(7);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class Win32WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    received.clear();
    installCloseRequestSignals();
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = recordingProc;
    windowClass.lpszClassName = "Test.WindowClass";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    window = CreateWindowExA(0, "Test.WindowClass", "Test Window", 0, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window);
    // Destroying the window posts a quit message. It has to be taken off the queue here, or the
    // next test's drain() would stop at it.
    drain();
  }
  // Dispatches every waiting message; returns the exit code when the quit message came.
  int drain() {
    MSG msg;
    // The peek comes first because GetMessageA blocks on an empty queue. The limit of 1000 ends
    // the loop even if handling messages keeps producing new ones.
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); ++i) {
      if (!GetMessageA(&msg, nullptr, 0, 0)) return int(msg.wParam);
      DispatchMessageA(&msg);
    }
    return -1;
  }
  HWND window = nullptr;
};
}  // namespace

TEST_F(Win32WindowTest, PostedMessagesArriveInOrderAndPeekDoesNotRemove) {
  PostMessageA(window, WM_USER + 1, 11, 0);
  PostMessageA(window, WM_USER + 2, 22, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1);
  drain();
  // SetUp clears the list before it creates the window, so a count of exactly 2 also requires that
  // creation records nothing.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], std::make_pair(WM_USER + 1, WPARAM(11)));
  EXPECT_EQ(received[1], std::make_pair(WM_USER + 2, WPARAM(22)));
}

TEST_F(Win32WindowTest, CloseDestroysTheWindowAndEndsTheLoop) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(drain(), 7);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].first, WM_CLOSE);
  EXPECT_EQ(received[1].first, WM_DESTROY);
  EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));  // the window is gone
  // TearDown then gets a null handle instead of one already destroyed.
  window = nullptr;
}

TEST_F(Win32WindowTest, FocusChangesBecomeActivateMessages) {
  simulateFocusChangeForTests(window, false);
  simulateFocusChangeForTests(window, true);
  drain();
  std::vector<std::pair<UINT, WPARAM>> activations;
  for (auto& m : received)
    if (m.first == WM_ACTIVATE) activations.push_back(m);
  ASSERT_EQ(activations.size(), 2u);
  EXPECT_EQ(activations[0].second, WA_INACTIVE);
  EXPECT_EQ(activations[1].second, WA_ACTIVE);
}

// SIGTERM, SIGINT, SIGHUP (a log-out) and SDL's quit event each close the window once, however long
// ago they came.
TEST_F(Win32WindowTest, CloseRequestsBecomeOneCloseMessage) {
  // raise() returns only after the handler has run on this thread, so the request is already noted
  // when drain() starts.
  const std::function<void()> requests[] = {[] { raise(SIGTERM); }, [] { raise(SIGINT); }, [] { raise(SIGHUP); },
                                            [] {
                                              SDL_Event quit{};
                                              quit.type = SDL_QUIT;
                                              SDL_PushEvent(&quit);
                                            }};
  for (const auto& request : requests) {
    // The first pass uses the fixture's window; later passes need a new one, since the close
    // destroyed it. SetUp also empties the list, so the count below covers one request only. It
    // registers the same class name again, which must succeed.
    if (!window) SetUp();
    request();
    EXPECT_EQ(drain(), 7);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0].first, WM_CLOSE);
    EXPECT_EQ(std::count(received.begin(), received.end(), std::make_pair(WM_CLOSE, WPARAM(0))), 1);
    EXPECT_FALSE(isCloseRequestPending());
    window = nullptr;
  }
}

// A request that comes before there is a window is kept until one exists, then closes it.
TEST(Win32WindowCloseTest, RequestBeforeAnyWindowWaitsForTheWindow) {
  received.clear();
  installCloseRequestSignals();
  raise(SIGTERM);
  MSG msg;
  // Peeking without a window must neither yield a message nor use up the request.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(isCloseRequestPending()) << "no window took it";
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = recordingProc;
  windowClass.lpszClassName = "Late.WindowClass";
  ASSERT_NE(RegisterClassExA(&windowClass), 0);
  HWND window = CreateWindowExA(0, "Late.WindowClass", "Late", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // This would block if the request had been lost.
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_CLOSE);
  EXPECT_EQ(msg.hwnd, window);
  DispatchMessageA(&msg);
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0)) << "the quit message";
  EXPECT_EQ(msg.wParam, WPARAM(7));
  EXPECT_FALSE(isCloseRequestPending());
}

// After the close nothing is left to save: a close signal then ends the process at once, whatever
// it waits on, and a request that came before is handed back, once.
TEST(Win32WindowCloseTest, AfterTheCloseACloseSignalEndsTheProcess) {
  installCloseRequestSignals();
  raise(SIGHUP);
  EXPECT_TRUE(isCloseRequestPending());
  EXPECT_TRUE(endProcessOnCloseSignals());
  EXPECT_FALSE(isCloseRequestPending());
  EXPECT_FALSE(endProcessOnCloseSignals());
  // EXPECT_EXIT runs each raise in a child process, so the test itself survives. KilledBySignal
  // demands death by that very signal; a handler that called exit() would not pass.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) EXPECT_EXIT(raise(signal), ::testing::KilledBySignal(signal), "");
  // Puts the close handlers back, so that later tests in this process are not killed by their own
  // signals.
  installCloseRequestSignals();
}

TEST_F(Win32WindowTest, ShownWindowIsForegroundWithoutWindowManager) {
  EXPECT_EQ(GetForegroundWindow(), nullptr);  // hidden until shown
  ShowWindow(window, SW_SHOWMINIMIZED);
  // Holds only where the tests run without an interactive display.
  EXPECT_FALSE(hasInteractiveDisplay());
  EXPECT_EQ(GetForegroundWindow(), window);
  EXPECT_EQ(FindWindowA(nullptr, "Test Window"), window);
}

TEST_F(Win32WindowTest, MessageBoxDoesNotBlockHeadless) {
  EXPECT_EQ(MessageBoxA(window, "text", "caption", MB_OK | MB_ICONERROR), IDOK);
}

TEST(ShellExecuteTest, HookCapturesTheOpenerCommand) {
  std::string program, argument;
  setShellExecuteHookForTests([&](const std::string& p, const std::string& a) {
    program = p;
    argument = a;
  });
  EXPECT_GT(ShellExecuteA(nullptr, "open", "https://example.invalid/page", nullptr, nullptr, SW_SHOWNORMAL), 32);
  EXPECT_EQ(program, "xdg-open");
  EXPECT_EQ(argument, "https://example.invalid/page");
  EXPECT_LE(ShellExecuteA(nullptr, "open", "", nullptr, nullptr, SW_SHOWNORMAL), 32);
  // The hook refers to this test's local strings, so it must be gone before they are.
  setShellExecuteHookForTests({});
}
