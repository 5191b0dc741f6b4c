#!/usr/bin/env bash
# Builds the test configuration (Debug, ASan + UBSan) and runs every test headless, then does the
# same in a Release build (optimiser-dependent faults show there). Arguments go to both ctest
# runs (for example -R Campaign). The exit code is failure when either run failed.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# build_and_test <build folder> <cmake options...>: builds and runs the suite, prints the time.
build_and_test() {
  local build=$1
  shift
  local start=$SECONDS status=0
  cmake -S . -B "$build" -G Ninja -DQZ5_TESTS=ON "$@" >/dev/null
  cmake --build "$build"
  (cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 900 "${ctest_args[@]}") || status=$?
  echo "$build: built and tested in $((SECONDS - start)) s (exit $status)"
  if [ -d "$build/campaign" ]; then echo "$build: campaign screenshots and contact sheet in $build/campaign"; fi
  return "$status"
}

ctest_args=("$@")
failed=0
build_and_test build/test -DCMAKE_BUILD_TYPE=Debug -DQZ5_SANITIZE=ON || failed=1
build_and_test build/release-tests -DCMAKE_BUILD_TYPE=Release -DQZ5_SANITIZE=OFF || failed=1
exit "$failed"
