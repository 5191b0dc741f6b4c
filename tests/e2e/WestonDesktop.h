#pragma once
// A Wayland session of the test's own: Weston on its headless back end with Xwayland, in a
// runtime folder of its own (mode 0700), as GNOME, KDE and Weston sessions give their programs
// WAYLAND_DISPLAY beside DISPLAY. Weston starts Xwayland on the first X connection. Only the
// processes started here are ever signalled.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "e2e/XDesktop.h"
#include "support/DieWithTheTest.h"
#include "support/GameFolder.h"

class WestonDesktop {
public:
  static constexpr const char* kSocket = "qz5-wayland";

  WestonDesktop() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qz5weston.XXXXXX").string();
    if (mkdtemp(pattern.data())) runtimeDir = pattern;
  }
  ~WestonDesktop() {
    for (pid_t process : {client, pid}) {
      if (process <= 0) continue;
      kill(process, SIGTERM);
      GameFolder::waitExit(process, 20);
    }
    std::error_code error;
    if (!runtimeDir.empty()) std::filesystem::remove_all(runtimeDir, error);
  }
  WestonDesktop(const WestonDesktop&) = delete;
  WestonDesktop& operator=(const WestonDesktop&) = delete;

  // Weston up with its Wayland socket and an Xwayland that answers on xDisplay; false when not,
  // with why in `problem`. bCannotRun: Weston is not installed or ended by itself (it cannot run
  // on this machine); a Weston or Xwayland that is merely slow is waited for kUpWithinSeconds,
  // far beyond what a loaded machine takes, and is a failure after that.
  bool start() {
    const std::string weston = XDesktop::onPath("weston");
    if (weston.empty() || runtimeDir.empty()) {
      problem = weston.empty() ? "weston is not installed (scripts/install-deps.sh installs it)" : "no runtime folder";
      bCannotRun = true;
      return false;
    }
    if (!makeXSocketFolder()) return false;
    pid = spawn(weston, {"--backend=headless-backend.so", std::string("--socket=") + kSocket, "--xwayland",
                         "--no-config", "--log=" + logPath()});
    if (!awaitUp(pid, [&] { return readXDisplay() && std::filesystem::exists(waylandSocket()); }, "weston")) {
      problem = "no Wayland socket and X display from weston: " + problem + log();
      return false;
    }
    // Xwayland starts on the first connection and ends when its last client leaves: a client of
    // the fixture's stays connected, as a session's own do, so no start meets it ending.
    client = spawn(XDesktop::onPath("xprop"), {"-display", xDisplay, "-root", "-spy"});
    if (!awaitUp(client, [&] { return run("xdpyinfo >/dev/null 2>&1; echo $?") == "0\n"; }, "Xwayland")) {
      problem = "Xwayland on " + xDisplay + " did not answer: " + problem + log();
      return false;
    }
    return true;
  }

  static constexpr int kUpWithinSeconds = 300;
  bool bCannotRun = false;

  // A shell command on the Xwayland display; its standard output (bounded as XDesktop's).
  std::string run(const std::string& command) const { return XDesktop::runOn(xDisplay, command); }

  std::string log() const { return readWholeFile(logPath()); }
  std::string waylandSocket() const { return runtimeDir + "/" + kSocket; }

  std::string runtimeDir;
  std::string xDisplay;  // ":N", as Weston's log names it
  std::string problem;

private:
  // Xwayland binds its socket in /tmp/.X11-unix but does not make the folder; an X server does,
  // so on a machine where none has run yet it is missing. Made as X servers make it: root's,
  // mode 1777 (sticky, open to every user).
  bool makeXSocketFolder() {
    const char* folder = "/tmp/.X11-unix";
    if (mkdir(folder, 01777) == 0) chmod(folder, 01777);  // the umask took bits from mkdir's mode
    struct stat status{};
    if (lstat(folder, &status) == 0 && S_ISDIR(status.st_mode)) return true;
    problem = std::string(folder) + " is missing and cannot be made: " + std::strerror(errno);
    return false;
  }

  std::string logPath() const { return runtimeDir + "/weston.log"; }

  // "xserver listening on display :N" in Weston's log.
  bool readXDisplay() {
    const std::string text = log();
    const std::string label = "xserver listening on display ";
    const size_t at = text.find(label);
    if (at == std::string::npos) return false;
    const size_t end = text.find_first_of(" \n", at + label.size());
    xDisplay = text.substr(at + label.size(), end - at - label.size());
    return xDisplay.size() > 1;
  }

  // Until the condition holds while the process runs; false, with why in `problem`, when the
  // process ended first (it cannot run here) or did not get there in kUpWithinSeconds.
  bool awaitUp(pid_t& process, const std::function<bool()>& condition, const std::string& what) {
    if (process <= 0) {
      problem = what + " could not be started; ";
      bCannotRun = true;
      return false;
    }
    if (XDesktop::poll(kUpWithinSeconds, condition, process)) return true;
    if (waitpid(process, nullptr, WNOHANG) == 0) {
      problem = what + " is running but not up after " + std::to_string(kUpWithinSeconds) + " s; ";
      return false;
    }
    process = 0;  // reaped: it ended by itself
    problem = what + " ended by itself; ";
    bCannotRun = true;
    return false;
  }

  // A program with the runtime folder; its output in the folder. It dies with the test program.
  pid_t spawn(const std::string& program, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtimeDir, "PATH=/usr/bin:/bin", "HOME=" + runtimeDir};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string output = runtimeDir + "/" + std::filesystem::path(program).filename().string() + ".out";
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
      const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (dieWithTheTest(parent) && file >= 0 && dup2(file, 1) == 1 && dup2(file, 2) == 2)
        execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    return child > 0 ? child : 0;
  }

  pid_t pid = 0;
  pid_t client = 0;
};
