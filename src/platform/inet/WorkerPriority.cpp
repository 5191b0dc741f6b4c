#include "platform/inet/WorkerPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace wininet {

bool RaiseCallingThreadPriority() {
  // On Linux PRIO_PROCESS with a thread id addresses that thread alone.
  const id_t thread = static_cast<id_t>(gettid());
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, thread);
  if ((nice == -1 && errno != 0) || nice <= -20) return false;
  return setpriority(PRIO_PROCESS, thread, nice - 1) == 0;
}

}  // namespace wininet
