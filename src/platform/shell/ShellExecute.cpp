#include "platform/shell/ShellExecute.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Window.h"

extern char** environ;

namespace {
const char* const kOpener = "xdg-open";

std::function<void(const std::string&, const std::string&)>& testHook() {
  static std::function<void(const std::string&, const std::string&)> hook;
  return hook;
}

// Double fork: the intermediate child starts the opener and waits for its verdict, at most
// OPENER_VERDICT_MS; an opener still running then (a browser it waits for) counts as started and
// is adopted by init when the child exits, so it never becomes our zombie.
constexpr int OPENER_VERDICT_MS = 5000, OPENER_POLL_MS = 50;

bool spawnDetached(const char* program, const char* argument) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    pid_t opener = 0;
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    if (posix_spawnp(&opener, program, nullptr, nullptr, argv, environ) != 0) _exit(1);
    for (int waited = 0; waited < OPENER_VERDICT_MS; waited += OPENER_POLL_MS) {
      int status = 0;
      pid_t done = waitpid(opener, &status, WNOHANG);
      if (done == opener) _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
      if (done < 0) _exit(1);
      usleep(OPENER_POLL_MS * 1000);
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
  return spawnDetached(kOpener, target.c_str()) ? 33 : SE_ERR_NOASSOC;
}

void openOrTellWhere(const std::string& url, const std::string& title, const std::string& notice) {
  if (ShellExecuteA(nullptr, nullptr, url.c_str(), nullptr, nullptr, SW_SHOWNORMAL) > 32) return;
  std::fprintf(stderr, "%s\n", notice.c_str());
  MessageBoxA(nullptr, notice.c_str(), title.c_str(), MB_ICONWARNING);
}

void setShellExecuteHookForTests(std::function<void(const std::string&, const std::string&)> hook) {
  testHook() = std::move(hook);
}
