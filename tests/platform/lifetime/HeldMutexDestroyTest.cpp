#include "platform/lifetime/HeldMutexDestroy.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {
// A fence as the software GL driver keeps it: another thread signals it under its lock, and this
// one destroys it as soon as it reads it signalled, which may be before that thread's unlock.
TEST(HeldMutexDestroyTest, DestroyWaitsForAnotherThreadsUnlockAndNothingIsWrittenAfterIt) {
  pthread_mutex_t mutex;
  ASSERT_EQ(pthread_mutex_init(&mutex, nullptr), 0);
  const unsigned long waitsBefore = HeldMutexDestroy::waitsSoFar();
  std::atomic<bool> bLocked{false}, bDestroyReturned{false}, bUnlocking{false};
  std::thread holder([&] {
    pthread_mutex_lock(&mutex);
    bLocked = true;
    // Held until the destroy waits for it, or (where it does not) has returned.
    while (!bDestroyReturned && HeldMutexDestroy::waitsSoFar() == waitsBefore) std::this_thread::yield();
    bUnlocking = true;
    pthread_mutex_unlock(&mutex);
  });
  while (!bLocked) std::this_thread::yield();

  const int result = pthread_mutex_destroy(&mutex);
  unsigned char afterDestroy[sizeof mutex];
  std::memcpy(afterDestroy, &mutex, sizeof mutex);
  const bool bUnlockedBefore = bUnlocking;
  bDestroyReturned = true;
  holder.join();

  EXPECT_EQ(result, 0);
  EXPECT_TRUE(bUnlockedBefore) << "the destroy returned while another thread held the mutex";
  EXPECT_EQ(std::memcmp(afterDestroy, &mutex, sizeof mutex), 0) << "the holder's unlock wrote after the destroy";
  EXPECT_EQ(HeldMutexDestroy::waitsSoFar(), waitsBefore + 1);
}

// A mutex the caller holds itself is refused at once, as the C library does: a wait would never end.
TEST(HeldMutexDestroyTest, DestroyOfTheCallersOwnMutexIsRefusedWithoutWaiting) {
  for (const int type : {PTHREAD_MUTEX_NORMAL, PTHREAD_MUTEX_RECURSIVE, PTHREAD_MUTEX_ERRORCHECK}) {
    SCOPED_TRACE(type);
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, type);
    pthread_mutex_t mutex;
    ASSERT_EQ(pthread_mutex_init(&mutex, &attributes), 0);
    pthread_mutexattr_destroy(&attributes);
    const unsigned long waitsBefore = HeldMutexDestroy::waitsSoFar();
    pthread_mutex_lock(&mutex);
    EXPECT_EQ(pthread_mutex_destroy(&mutex), EBUSY);
    EXPECT_EQ(HeldMutexDestroy::waitsSoFar(), waitsBefore);
    pthread_mutex_unlock(&mutex);
    EXPECT_EQ(pthread_mutex_destroy(&mutex), 0);
  }
}
}  // namespace
