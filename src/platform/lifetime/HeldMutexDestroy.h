#pragma once
// The process's pthread_mutex_destroy. Destroying a mutex another thread holds is undefined:
// glibc refuses (EBUSY) and leaves the holder to unlock it later, and a caller that frees the
// memory anyway gets that unlock written into a freed block. The system's software OpenGL driver
// does this with the fences its rasterizer threads signal: its waiter may read a fence as
// signalled while the signalling thread still holds the fence's lock, and free it. Defined in the
// executable, this destroy takes precedence over the C library's for every library of the process:
// it waits for the holder's unlock (bounded), then destroys.

struct HeldMutexDestroy {
  // How long a destroy waits for another thread's unlock before it refuses as before.
  static constexpr int kWaitSeconds = 5;
  // Destroys that have waited for another thread's unlock so far in this process.
  static unsigned long waitsSoFar();
};
