#pragma once
// An X server of the test's own (Xvfb on the first free display from :141 to :149, or in the range
// QZ5_TEST_X_DISPLAYS=FIRST-LAST names, so that test runs side by side keep apart), with or
// without a window manager (openbox unless another is named), and the X tools that read it. Only
// the processes started here are ever signalled.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/XDisplayFiles.h"
#include "support/DieWithTheTest.h"

class XDesktop {
public:
  // The programs on the desktop get a home folder of their own: window managers started at the
  // same moment on other desktops must not share their settings and cache.
  XDesktop() {
    char pattern[] = "/tmp/qz5desk.XXXXXX";
    if (mkdtemp(pattern)) home = pattern;
  }
  ~XDesktop() {
    for (auto it = pids.rbegin(); it != pids.rend(); ++it) end(*it);
    std::error_code error;
    if (!home.empty()) std::filesystem::remove_all(home, error);
  }
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  static bool hasProgram(const std::string& name) { return !onPath(name).empty(); }

  // The X server (Xvfb at 1024 x 768 x 24 unless `server` names another), then openbox when
  // asked. Other tests take and free displays of the range as they go, so the range is tried
  // again for a while; false when none came up.
  bool start(bool bWindowManager) { return startWith(bWindowManager ? "openbox" : ""); }

  // The same with the window manager of that program name ("" for none): openbox, twm, icewm,
  // fluxbox, ... with its own settings (none: the system's defaults, as a new user has them).
  bool startWith(const std::string& windowManager) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!startServer()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (windowManager.empty()) return true;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const pid_t manager = spawn({windowManager});
      if (manager <= 0) continue;
      if (poll(30, [&] { return managesWindows(windowManager); }, manager)) {
        pids.push_back(manager);
        return true;
      }
      end(manager);
    }
    std::fprintf(stderr, "XDesktop: %s did not take the screen of %s\n", windowManager.c_str(), display.c_str());
    return false;
  }

  // The X server goes away under whatever runs on it, as at a log-out; false when none runs.
  bool endServer() {
    if (display.empty() || pids.empty()) return false;
    end(pids.front());
    pids.erase(pids.begin());
    return true;
  }

  // The X server stops (SIGSTOP) or goes on (SIGCONT), as a server hung in a driver or swapped
  // out does: its clients wait on it; false when none runs.
  bool stopServer(bool bStopped) {
    return !display.empty() && !pids.empty() && kill(pids.front(), bStopped ? SIGSTOP : SIGCONT) == 0;
  }

  // The display numbers to try: QZ5_TEST_X_DISPLAYS=FIRST-LAST, else 141-149.
  static std::pair<int, int> displayRange() {
    const char* text = getenv("QZ5_TEST_X_DISPLAYS");
    int first = 0, last = 0;
    if (text && sscanf(text, "%d-%d", &first, &last) == 2 && first > 0 && first <= last && last < 10000)
      return {first, last};
    return {141, 149};
  }

  // A shell command with DISPLAY set to this server; its standard output.
  std::string run(const std::string& command) const { return runOn(display.empty() ? ":0" : display, command); }

  // A shell command with DISPLAY set to `on`; its standard output. A command that has not ended
  // within the limit (an X tool waiting on a server that does not answer) is given up on: the
  // shell is killed, what it wrote so far is returned, and standard error says so.
  static constexpr int kCommandSeconds = 60;
  static std::string runOn(const std::string& on, const std::string& command, int limitSeconds = kCommandSeconds) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return "";
    const std::string line = "DISPLAY=" + on + " " + command;
    const pid_t shell = fork();
    if (shell == 0) {
      if (dup2(out[1], 1) == 1) execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    bool bEnded = shell < 0;
    while (!bEnded) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd readable{out[0], POLLIN, 0};
      if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0) break;
      char buffer[4096];
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n > 0) text.append(buffer, size_t(n));
      bEnded = n == 0 || (n < 0 && errno != EINTR);
    }
    close(out[0]);
    if (!bEnded) {
      std::fprintf(stderr, "XDesktop: `%s` did not end within %d s; given up on\n", line.c_str(), limitSeconds);
      kill(shell, SIGKILL);
    }
    if (shell > 0) waitpid(shell, nullptr, 0);
    return text;
  }

  // Polls the condition every 50 ms for up to the seconds; false at once when the process ended.
  template <class Condition>
  static bool poll(int seconds, Condition condition, pid_t alive = 0) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (condition()) return true;
      if (alive > 0 && waitpid(alive, nullptr, WNOHANG) == alive) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // One top-level window as xwininfo reports it.
  struct WindowInfo {
    std::string id;
    bool bViewable = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::string state;  // WM_STATE: "Normal", "Iconic" or "" when no window manager set it
    bool bFramed = false;  // a window manager took it into a frame of its own
  };
  WindowInfo window(const std::string& title) const {
    WindowInfo info;
    const std::string text = run("xwininfo -name '" + title + "' 2>/dev/null");
    const size_t idAt = text.find("Window id: ");
    if (idAt == std::string::npos) return info;
    info.id = text.substr(idAt + 11, text.find(' ', idAt + 11) - idAt - 11);
    info.bViewable = text.find("Map State: IsViewable") != std::string::npos;
    info.x = numberAfter(text, "Absolute upper-left X: ");
    info.y = numberAfter(text, "Absolute upper-left Y: ");
    info.width = numberAfter(text, "Width: ");
    info.height = numberAfter(text, "Height: ");
    const std::string state = run("xprop -id " + info.id + " WM_STATE 2>/dev/null");
    const size_t stateAt = state.find("window state: ");
    if (stateAt != std::string::npos) info.state = state.substr(stateAt + 14, state.find('\n', stateAt) - stateAt - 14);
    const std::string tree = run("xwininfo -tree -id " + info.id + " 2>/dev/null");
    const size_t parentAt = tree.find("Parent window id: ");
    info.bFramed = parentAt != std::string::npos &&
                   tree.substr(parentAt, tree.find('\n', parentAt) - parentAt).find("(the root window)") == std::string::npos;
    return info;
  }

  // Mean brightness (0..255) of a rectangle of the screen.
  double meanBrightness(int x, int y, int width, int height) const {
    const std::string gray = run("import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) +
                                 "+" + std::to_string(x) + "+" + std::to_string(y) +
                                 " -colorspace Gray -depth 8 gray:- 2>/dev/null");
    if (gray.empty()) return -1.0;
    double sum = 0.0;
    for (unsigned char c : gray) sum += c;
    return sum / double(gray.size());
  }

  // The program's path on the PATH, or "".
  static std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
      const size_t end = std::min(folders.find(':', start), folders.size());
      const std::string candidate = folders.substr(start, end - start) + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return "";
  }

  // The pid an X server wrote into its display lock, or 0.
  static pid_t lockHolder(const std::string& lock) { return XDisplayFiles::lockHolder(lock); }

  // Starts a program of the PATH on the desktop, its output going nowhere; it dies with the test
  // program. 0 when it could not be started.
  pid_t spawn(const std::vector<std::string>& arguments) const {
    const std::string program = onPath(arguments.at(0));
    if (program.empty()) return 0;
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"DISPLAY=" + display, "PATH=/usr/bin:/bin", "HOME=" + (home.empty() ? "/tmp" : home)};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      const int nowhere = open("/dev/null", O_WRONLY);
      if (dieWithTheTest(parent) && dup2(nowhere, 1) == 1 && dup2(nowhere, 2) == 2)
        execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    return pid > 0 ? pid : 0;
  }

  std::string display;
  // The X server and its screen, set before start (Xvnc offers several display modes by RandR).
  std::vector<std::string> server = {"Xvfb", "-screen", "0", "1024x768x24"};
  // More options for the X server, set before start ({"-extension", "GLX"}: a server without OpenGL).
  std::vector<std::string> serverOptions;

private:
  // The window manager has taken the screen: it names itself on the root window (EWMH), and it
  // takes a new window into a frame (twm names itself nowhere, and other managers name
  // themselves before they take windows).
  bool managesWindows(const std::string& windowManager) const {
    if (windowManager != "twm" && run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos)
      return false;
    const pid_t probe = spawn({"xmessage", "-title", kProbeTitle, "-geometry", "+0+0", "probe"});
    const bool bFramed = probe > 0 && poll(10, [&] { return window(kProbeTitle).bFramed; }, probe);
    if (probe > 0) end(probe);
    return bFramed;
  }
  static constexpr const char* kProbeTitle = "qz5-window-manager-probe";

  // The first free display of the range with an X server of ours on it; false when none was free.
  bool startServer() {
    const auto [first, last] = displayRange();
    for (int n = first; n <= last && display.empty(); ++n) {
      // A lock and socket that a killed server left count as free (and go); a live server's not.
      if (!XDisplayFiles::clear(n)) continue;
      const std::string number = std::to_string(n);
      const std::string name = std::string(":").append(number);
      std::vector<std::string> command = {server.at(0), name};
      command.insert(command.end(), server.begin() + 1, server.end());
      command.insert(command.end(), {"-nolisten", "tcp"});
      command.insert(command.end(), serverOptions.begin(), serverOptions.end());
      pid_t server = spawn(command);
      if (server <= 0) continue;
      display = name;
      // The display is ours only when the lock names our server: another test run may have taken
      // the same number a moment earlier, and its server would answer xdpyinfo too.
      const std::string lock = XDisplayFiles::lockPath(n);
      if (poll(20, [&] { return lockHolder(lock) == server && run("xdpyinfo >/dev/null 2>&1; echo $?") == "0\n"; },
               server)) {
        pids.push_back(server);
      } else {
        std::fprintf(stderr, "XDesktop: %s on %s ended or did not answer within 20 s\n", command.front().c_str(),
                     name.c_str());
        display.clear();
        end(server);
      }
    }
    return !display.empty();
  }

  // Ends a process started here unless it was reaped already: SIGTERM (and SIGCONT, for one a
  // test stopped), then SIGKILL when it has not ended within kEndSeconds.
  static constexpr int kEndSeconds = 10;
  static void end(pid_t pid) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) return;
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
    if (poll(kEndSeconds, [&] { return waitpid(pid, nullptr, WNOHANG) != 0; })) return;
    std::fprintf(stderr, "XDesktop: process %d did not end within %d s of SIGTERM; killed\n", int(pid), kEndSeconds);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  std::string home;
  static int numberAfter(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + label.size());
  }

  std::vector<pid_t> pids;
};
