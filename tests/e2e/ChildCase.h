#pragma once
// A test case run in a forked child, for cases that change what the whole process sees (mounts,
// network) or that must not hang the test program: the child runs the body with GoogleTest's
// checks, whose failures it prints, and its exit code tells the test how it went.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "support/DieWithTheTest.h"
#include "support/GameFolder.h"

// After `prepare` (false: exit code 2, with its reason printed by it), the body; the child's exit
// code: 0 when the body had no failure, 1 when it had, -1 when it did not end within the limit
// (it is then killed, and what it started dies with it).
inline int runChildCase(const std::function<void()>& body, int limitSeconds,
                        const std::function<bool()>& prepare = [] { return true; }) {
  std::fflush(nullptr);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    if (!dieWithTheTest(parent) || !prepare()) {
      std::fflush(nullptr);
      _exit(2);
    }
    body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  return child > 0 ? GameFolder::waitExit(child, limitSeconds) : -1;
}
