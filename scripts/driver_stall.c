/* Preloaded by scripts/soak.sh --stall-driver: a thread of the OpenGL driver that broadcasts a
 * condition sleeps a moment before it goes on (and unlocks the mutex it holds), so that a thread
 * that reads the condition's state without the lock meets that window on most frames instead of
 * once in millions. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int from_driver(void* address) {
  Dl_info info;
  if (!dladdr(address, &info) || !info.dli_fname) return 0;
  return strstr(info.dli_fname, "_dri.so") != NULL || strstr(info.dli_fname, "libgallium") != NULL;
}

int pthread_cond_broadcast(pthread_cond_t* condition) {
  static int (*next)(pthread_cond_t*);
  static int microseconds = -1;
  if (!next) next = (int (*)(pthread_cond_t*))dlvsym(RTLD_NEXT, "pthread_cond_broadcast", "GLIBC_2.3.2");
  if (microseconds < 0) {
    const char* text = getenv("DRIVER_STALL_US");
    microseconds = text ? atoi(text) : 200;
  }
  const int result = next(condition);
  if (from_driver(__builtin_return_address(0))) usleep((useconds_t)microseconds);
  return result;
}
