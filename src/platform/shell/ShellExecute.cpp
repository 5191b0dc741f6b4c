#include "platform/shell/ShellExecute.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
std::function<void(const std::string&, const std::string&)>& testHook() {
  static std::function<void(const std::string&, const std::string&)> hook;
  return hook;
}

// Double fork: the intermediate child exits at once, so the opener
// is adopted by init and never becomes our zombie.
bool spawnDetached(const char* program, const char* argument) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    pid_t opener = 0;
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    int result = posix_spawnp(&opener, program, nullptr, nullptr, argv, environ);
    _exit(result == 0 ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

intptr_t ShellExecuteA(HWND, const char*, const char* file, const char*, const char*, int) {
  if (!file || !*file) return SE_ERR_NOASSOC;
  if (testHook()) {
    testHook()("xdg-open", file);
    return 33;
  }
  return spawnDetached("xdg-open", file) ? 33 : SE_ERR_NOASSOC;
}

void setShellExecuteHookForTests(std::function<void(const std::string&, const std::string&)> hook) {
  testHook() = std::move(hook);
}
