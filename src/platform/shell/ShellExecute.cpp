#include "platform/shell/ShellExecute.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Window.h"

extern char** environ;

namespace {
const char* const kOpener = "xdg-open";

std::function<void(const std::string&, const std::string&)>& testHook() {
  static std::function<void(const std::string&, const std::string&)> hook;
  return hook;
}

// The opener's verdict is its exit status. One still running after OPENER_VERDICT (a browser
// it waits for) counts as started and is left running; an opener may take ten seconds and more
// to fail, so the wait is long. It is made after the close, when the game holds nothing.
constexpr std::chrono::milliseconds OPENER_VERDICT{30000}, OPENER_POLL{50};

bool openerSucceeded(const char* program, const char* argument) {
  pid_t opener = 0;
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
  if (posix_spawnp(&opener, program, nullptr, nullptr, argv, environ) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + OPENER_VERDICT;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t done = waitpid(opener, &status, WNOHANG);
    if (done == opener) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 && errno != EINTR) return false;
    std::this_thread::sleep_for(OPENER_POLL);
  }
  return true;
}

// A file that exists is handed over by its full path: the opener may start elsewhere.
std::string fullPathOf(const char* file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return file;
  std::filesystem::path full = std::filesystem::absolute(file, error);
  return error ? std::string(file) : full.string();
}
}  // namespace

bool isShellOpenerAvailable() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && access((folder + "/" + kOpener).c_str(), X_OK) == 0) return true;
  return false;
}

intptr_t ShellExecuteA(HWND, const char*, const char* file, const char*, const char*, int) {
  if (!file || !*file) return SE_ERR_NOASSOC;
  const std::string target = fullPathOf(file);
  if (testHook()) {
    testHook()(kOpener, target);
    return 33;
  }
  return openerSucceeded(kOpener, target.c_str()) ? 33 : SE_ERR_NOASSOC;
}

void openOrTellWhere(const std::string& url, const std::string& title, const std::string& notice) {
  if (ShellExecuteA(nullptr, nullptr, url.c_str(), nullptr, nullptr, SW_SHOWNORMAL) > 32) return;
  std::fprintf(stderr, "%s\n", notice.c_str());
  MessageBoxA(nullptr, notice.c_str(), title.c_str(), MB_ICONWARNING);
}

void openOrTellWhereApart(const std::string& url, const std::string& title, const std::string& notice) {
  const pid_t child = fork();
  if (child < 0) return openOrTellWhere(url, title, notice);
  if (child == 0) {
    // Its own session, and no child of the game's: a close signal to the game, or to its process
    // group, leaves it, and nobody need wait for it.
    setsid();
    if (fork() == 0) openOrTellWhere(url, title, notice);
    _exit(0);
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void setShellExecuteHookForTests(std::function<void(const std::string&, const std::string&)> hook) {
  testHook() = std::move(hook);
}
