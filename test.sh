#!/usr/bin/env bash
# Builds and runs every test headless in a Release build (optimiser-dependent faults show there),
# then in the test configuration (Debug, ASan + UBSan), which takes the Release build's data
# archives instead of generating them again. Both are unity builds (QZ5_UNITY_BUILD=OFF builds
# file by file). Arguments go to both ctest runs (for example -R Campaign); a -R that matches no
# test fails. The exit code is failure when either run failed.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
unity=${QZ5_UNITY_BUILD:-ON}

# build <build folder> <cmake options...>: configures and builds, prints the time.
build() {
  local build=$1
  shift
  local start=$SECONDS status=0
  cmake -S . -B "$build" -G Ninja -DQZ5_TESTS=ON -DCMAKE_UNITY_BUILD="$unity" "$@" >/dev/null || status=$?
  [ "$status" -ne 0 ] || cmake --build "$build" || status=$?
  echo "$build: built in $((SECONDS - start)) s (exit $status)"
  return "$status"
}

# run_tests <build folder>: runs the suite, prints the time.
run_tests() {
  local build=$1
  local start=$SECONDS status=0
  # The end-to-end tests run two at a time and partly wait on the programs they start: one job more
  # than there are cores keeps the cores busy with the other tests meanwhile.
  (cd "$build" && ctest --output-on-failure --no-tests=error -j "$(($(nproc) + 1))" --timeout 900 "${ctest_args[@]}") || status=$?
  echo "$build: tested in $((SECONDS - start)) s (exit $status)"
  # Why each failed test failed, again at the end, where a long log's last lines are read.
  if [ "$status" -ne 0 ] && [ -f "$build/Testing/Temporary/LastTest.log" ]; then
    awk -f scripts/failure-excerpts.awk "$build/Testing/Temporary/LastTest.log"
  fi
  if [ -d "$build/campaign" ]; then echo "$build: campaign screenshots and contact sheet in $build/campaign"; fi
  return "$status"
}

ctest_args=("$@")
# The two build folders take about 7 GB together; a full disk shows as odd compile failures.
echo "free disk space here: $(df -h --output=avail . | tail -1 | tr -d ' ')"
failed=0
release=build/release-tests
data_from=""
if build "$release" -DCMAKE_BUILD_TYPE=Release -DQZ5_SANITIZE=OFF -DQZ5_DATA_FROM=; then
  data_from="$PWD/$release/bin"
  run_tests "$release" || failed=1
else
  failed=1
fi
if build build/test -DCMAKE_BUILD_TYPE=Debug -DQZ5_SANITIZE=ON -DQZ5_DATA_FROM="$data_from"; then
  run_tests build/test || failed=1
else
  failed=1
fi
exit "$failed"
