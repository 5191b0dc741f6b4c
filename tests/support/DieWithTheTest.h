#pragma once
// For a process that a test forks, first thing in the child: it is killed (SIGKILL) when the
// thread that forked it ends, so nothing a test starts outlives the test program, even one that
// crashed, nor keeps ctest's output open. `parent` is getpid() from before the fork; false when
// the parent is already gone. The setting holds across exec, but a change of user or group ids
// clears it: call it again after those.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

inline bool dieWithTheTest(pid_t parent) { return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent; }
