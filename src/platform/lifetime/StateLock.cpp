/*
 * Makes a plain mutex recursive through an owner and a depth; Released drops every level the
 * thread holds and later retakes as many.
 */
#include "platform/lifetime/StateLock.h"

#include <pthread.h>

#include <atomic>
#include <mutex>

namespace {
std::mutex state;
std::atomic<pthread_t> owner{};
std::atomic<bool> bOwned{false};
int depth = 0;  // touched by the owner only

void own() {
  owner.store(pthread_self());
  bOwned.store(true);
  depth = 1;
}
}  // namespace

bool StateLock::isHeldHere() { return bOwned.load() && pthread_equal(owner.load(), pthread_self()); }

void StateLock::take() {
  if (isHeldHere()) {
    ++depth;
    return;
  }
  state.lock();
  own();
}

bool StateLock::tryTake() {
  if (isHeldHere()) {
    ++depth;
    return true;
  }
  if (!state.try_lock()) return false;
  own();
  return true;
}

void StateLock::letGo() {
  if (!isHeldHere() || --depth > 0) return;
  // Cleared before unlocking; afterwards it could erase the next owner's mark.
  bOwned.store(false);
  state.unlock();
}

StateLock::Released::Released() {
  while (isHeldHere()) {
    ++holds;
    letGo();
  }
}

StateLock::Released::~Released() {
  // For three holds, the first take locks and two raise depth to 3.
  for (int i = 0; i < holds; ++i) take();
}
