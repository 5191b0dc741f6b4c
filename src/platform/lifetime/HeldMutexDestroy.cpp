#include "platform/lifetime/HeldMutexDestroy.h"

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {
std::atomic<unsigned long> g_waits{0};

using DestroyFunction = int (*)(pthread_mutex_t*);

// The C library's destroy (or a sanitizer's in front of it). It owns no resources, so where it
// cannot be found a mutex is left as it is.
int libraryDestroy(pthread_mutex_t* mutex) {
  static const auto next = reinterpret_cast<DestroyFunction>(dlsym(RTLD_NEXT, "pthread_mutex_destroy"));
  return next ? next(mutex) : 0;
}

// Until the mutex's holder has unlocked it; false when it still holds it at the deadline.
bool awaitUnlock(pthread_mutex_t* mutex) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += HeldMutexDestroy::kWaitSeconds;
  if (pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline) != 0) return false;
  pthread_mutex_unlock(mutex);
  return true;
}
}  // namespace

unsigned long HeldMutexDestroy::waitsSoFar() { return g_waits.load(); }

extern "C" int pthread_mutex_destroy(pthread_mutex_t* mutex) {
  const int result = libraryDestroy(mutex);
  // Held by the caller itself, a wait could never end: refused as before.
  if (result != EBUSY || mutex->__data.__owner == gettid()) return result;
  g_waits.fetch_add(1);
  return awaitUnlock(mutex) ? libraryDestroy(mutex) : result;
}
