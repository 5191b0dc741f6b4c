#pragma once
// A child process that holds a lock, for tests of the lock and of those who look for its holder.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/lifetime/InstanceLock.h"
#include "support/DieWithTheTest.h"

// A child process that runs `take` on a lock of its own (taking it, as the test wants it taken)
// and then keeps it until it is ended or the test program ends; `bTaken` is what `take` said. Its
// output goes nowhere.
class LockHoldingChild {
public:
  explicit LockHoldingChild(const std::function<bool(InstanceLock&)>& take) {
    int ready[2];
    if (pipe(ready) != 0) return;
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      const int nowhere = open("/dev/null", O_WRONLY);
      if (!dieWithTheTest(parent) || dup2(nowhere, 1) != 1 || dup2(nowhere, 2) != 2) _exit(2);
      InstanceLock lock;
      const char byte = take(lock) ? 1 : 0;
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      pause();
      _exit(0);
    }
    close(ready[1]);  // a child that ends before it answers ends the read
    char byte = 0;
    bTaken = pid > 0 && read(ready[0], &byte, 1) == 1 && byte == 1;
    close(ready[0]);
  }
  ~LockHoldingChild() { end(); }
  LockHoldingChild(const LockHoldingChild&) = delete;
  LockHoldingChild& operator=(const LockHoldingChild&) = delete;
  // SIGKILL: the lock goes however its holder ends.
  void end() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }

  // Waits up to `seconds` for the child to end by itself: its wait status, or -1 when it did not.
  int waitEnd(int seconds) {
    int status = 0;
    for (int i = 0; pid > 0 && i < seconds * 50; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return status;
      }
      usleep(20000);
    }
    return -1;
  }

  pid_t pid = -1;
  bool bTaken = false;
};
