#pragma once
// A window manager started on a test's desktop with a settings file of the test's own (twm -f
// FILE), where XDesktop starts them with their defaults. Ready once it takes a probe window into
// a frame; it ends with this object.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/XDesktop.h"

class SettingsWindowManager {
public:
  SettingsWindowManager() = default;
  ~SettingsWindowManager() { stop(); }
  SettingsWindowManager(const SettingsWindowManager&) = delete;
  SettingsWindowManager& operator=(const SettingsWindowManager&) = delete;

  // The X server, then the window manager: with the settings written to a file in `folder` and
  // handed over by -f, or with its own defaults where `settings` is empty ("" program: none).
  bool startDesktop(XDesktop& desktop, const std::string& program, const std::string& settings,
                    const std::filesystem::path& folder) {
    if (settings.empty()) return desktop.startWith(program);
    if (!desktop.startWith("")) return false;
    const std::string file = (folder / "window-manager-settings").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << settings;
    // Seen once on a loaded machine: the probe ended within a second of its start. XDesktop gives
    // its window managers three tries; so does this.
    for (int attempt = 0; attempt < 3; ++attempt) {
      pid = desktop.spawn({program, "-f", file});
      if (pid > 0 && framesAProbe(desktop)) return true;
      stop();
    }
    std::fprintf(stderr, "SettingsWindowManager: %s -f %s did not take the screen of %s\n", program.c_str(),
                 file.c_str(), desktop.display.c_str());
    return false;
  }

  // SIGTERM, and SIGKILL where it outlives that by 5 s: twm, its game killed under it, was seen
  // to take a SIGTERM and run on.
  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!XDesktop::poll(5, [&] { return waitpid(pid, nullptr, WNOHANG) == pid; })) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = 0;
  }

private:
  // The window manager, running, takes a probe window into a frame within 30 s; standard error
  // says which of them ended where not.
  bool framesAProbe(const XDesktop& desktop) const {
    const pid_t probe = desktop.spawn({"xmessage", "-title", kProbeTitle, "-geometry", "+0+0", "probe"});
    if (probe <= 0) return false;
    const bool bFramed = XDesktop::poll(30, [&] { return desktop.window(kProbeTitle).bFramed; }, probe);
    const bool bProbeEnded = !bFramed && waitpid(probe, nullptr, WNOHANG) != 0;
    siginfo_t manager{};  // looked at, not reaped: stop() reaps it
    const bool bManagerEnded = !bFramed && waitid(P_PID, id_t(pid), &manager, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                               manager.si_pid == pid;
    if (!bFramed)
      std::fprintf(stderr, "SettingsWindowManager: the probe was not framed (probe %s, window manager %s)\n",
                   bProbeEnded ? "ended" : "ran", bManagerEnded ? "ended" : "ran");
    if (!bProbeEnded) {
      kill(probe, SIGTERM);
      waitpid(probe, nullptr, 0);
    }
    return bFramed;
  }

  static constexpr const char* kProbeTitle = "qz5-settings-probe";
  pid_t pid = 0;
};
