#!/usr/bin/env bash
# Builds and runs every test headless: the end-to-end tests (tests/e2e, which start the game) in a
# Release build, where the game runs as players run it, then every other test in the test
# configuration (Debug, ASan + UBSan), which takes the Release build's data archives instead of
# generating them again, with the smoke set of end-to-end tests (QZ5_GAME_SMOKE_TESTS in
# CMakeLists.txt), so that the sanitizer-built game runs too. Each build must list the tests of
# its kinds; every skipped test is printed with why, and one that tests/expected-skips.txt does not
# name fails the run. QZ5_EVERY_TEST_IN_BOTH=1 runs every test in both builds. Both are unity
# builds (QZ5_UNITY_BUILD=OFF builds file by file). The end-to-end tests leave the processor idle
# much of the time (they run two at a time and wait on the games they start), so the sanitizer
# build runs beside them, and the Release build's header check (cmake/headers.cmake) beside the
# sanitizer tests, both at the lowest priority: the tests have the processor whenever they ask for
# it. Their output is shown when they are waited for. Arguments go to both ctest runs (for example
# -R Campaign); a selection that matches no test in either build fails. The exit code is failure
# when a build, the header check or either run failed. SIGTERM, SIGHUP or SIGINT ends everything
# it started (the builds, ctest, the tests and their children), removes what the tests' servers
# left, and fails (exit 143, 129 or 130).
set -euo pipefail
cd "$(dirname "$0")"

# The processes descended from this script, as "pid:start time" words in DESCENDANTS (read without
# a subshell, which would be one of them).
descendants() {
  local -A parent=() start=()
  local stat line fields pid child
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    read -r -a fields <<<"${line##*) }"
    pid=${line%% *}
    parent[$pid]=${fields[1]} start[$pid]=${fields[19]}
  done
  local queue=("$$")
  DESCENDANTS=()
  while (( ${#queue[@]} )); do
    pid=${queue[0]}
    queue=("${queue[@]:1}")
    for child in "${!parent[@]}"; do
      [[ ${parent[$child]} == "$pid" ]] || continue
      queue+=("$child")
      DESCENDANTS+=("$child:${start[$child]}")
    done
  done
}
# True while the process of a "pid:start time" word runs (a zombie has ended).
still_runs() {
  local line fields
  { read -r line <"/proc/${1%%:*}/stat"; } 2>/dev/null || return 1
  read -r -a fields <<<"${line##*) }"
  [[ ${fields[0]} != Z && ${fields[19]} == "${1#*:}" ]]
}
# What the servers among the stopped PROCESSES ("pid:start time" words) will leave once they are
# killed, into LEFTOVERS: each X display lock that names one of them (as "lock:pid:start time"),
# and the desktops' folders that tests made for them (qz5desk.*, qz5weston.*), as their HOME or
# XDG_RUNTIME_DIR names them.
find_leftovers() {
  local -A ours=()
  local process pid lock entry
  for process in "$@"; do ours[${process%%:*}]=$process; done
  LEFTOVERS=()
  for lock in /tmp/.X*-lock; do
    { read -r pid <"$lock"; } 2>/dev/null || continue
    if [[ $pid =~ ^[0-9]+$ && -n ${ours[$pid]:-} ]]; then LEFTOVERS+=("$lock:${ours[$pid]}"); fi
  done
  for process in "$@"; do
    { while IFS= read -r -d '' entry; do
        if [[ $entry =~ ^(HOME|XDG_RUNTIME_DIR)=(/.*/qz5(desk|weston)\.[A-Za-z0-9]{6})$ ]]; then
          LEFTOVERS+=("${BASH_REMATCH[2]}")
        fi
      done <"/proc/${process%%:*}/environ"; } 2>/dev/null || true
  done
}
# Removes what find_leftovers found: a lock only while it still names the server, which has
# ended, with its display's socket; a folder only as a folder.
remove_leftovers() {
  local entry lock process pid display
  for entry in "${LEFTOVERS[@]}"; do
    if [[ $entry == *-lock:* ]]; then
      lock=${entry%%:*} process=${entry#*:}
      { read -r pid <"$lock"; } 2>/dev/null || continue
      if [[ $pid == "${process%%:*}" ]] && ! still_runs "$process"; then
        display=${lock#/tmp/.X}
        rm -f -- "$lock" "/tmp/.X11-unix/X${display%-lock}" || true
      fi
    elif [[ -d $entry && ! -L $entry ]]; then
      rm -rf -- "$entry" || true
    fi
  done
}
# Ends everything this script started: stops each descendant (so that none starts another
# meanwhile) until no new one shows, then sends them SIGTERM, and SIGKILL to any left 10 s later;
# then removes what their servers left (a test program's death kills the servers it started).
end_all() {
  trap '' TERM HUP INT
  local -A stopped=()
  local process new=1
  while (( new )); do
    new=0
    descendants
    for process in "${DESCENDANTS[@]}"; do
      [[ -z ${stopped[$process]:-} ]] || continue
      stopped[$process]=1 new=1
      kill -STOP "${process%%:*}" 2>/dev/null || true
    done
  done
  find_leftovers "${!stopped[@]}"
  for process in "${!stopped[@]}"; do
    kill -TERM "${process%%:*}" 2>/dev/null || true
    kill -CONT "${process%%:*}" 2>/dev/null || true
  done
  local left=("${!stopped[@]}") deadline=$((SECONDS + 10)) i
  while (( ${#left[@]} && SECONDS < deadline )); do
    sleep 0.1
    for i in "${!left[@]}"; do still_runs "${left[$i]}" || unset "left[$i]"; done
  done
  for process in "${left[@]}"; do kill -KILL "${process%%:*}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  remove_leftovers
}
trap end_all EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# job <command...>: runs the command in a process group of its own and waits for it, so that a
# close signal to the script is handled at once (bash runs a trap only once a foreground command
# has ended); its exit code.
job() {
  set -m
  "$@" &
  set +m
  wait "$!"
}

job scripts/install-deps.sh
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
unity=${QZ5_UNITY_BUILD:-ON}

# build <build folder> <cmake options...>: configures and builds, prints the time.
build() {
  local build=$1
  shift
  local start=$SECONDS status=0
  job cmake -S . -B "$build" -G Ninja -DQZ5_TESTS=ON -DCMAKE_UNITY_BUILD="$unity" "$@" >/dev/null || status=$?
  [ "$status" -ne 0 ] || job cmake --build "$build" || status=$?
  echo "$build: built in $((SECONDS - start)) s (exit $status)"
  return "$status"
}

# run_tests <build folder>: runs the build's tests, prints the time. Without a selection each build
# must list tests; with one, a build that lists none of them runs none (tests_ran tells).
tests_ran=0
run_tests() {
  local build=$1
  local start=$SECONDS status=0 no_tests=error
  if (( ${#ctest_args[@]} )); then no_tests=ignore; fi
  rm -f "$build/Testing/Temporary/LastTest.log"
  # The end-to-end tests run two at a time and partly wait on the programs they start: one job more
  # than there are cores keeps the cores busy with the other tests meanwhile.
  job ctest --test-dir "$build" --output-on-failure --no-tests="$no_tests" -j "$(($(nproc) + 1))" --timeout 900 "${ctest_args[@]}" || status=$?
  echo "$build: tested in $((SECONDS - start)) s (exit $status)"
  if grep -qs '^[0-9]*/[0-9]* Test: ' "$build/Testing/Temporary/LastTest.log"; then tests_ran=1; fi
  # Why each failed test failed, again at the end, where a long log's last lines are read.
  if [ "$status" -ne 0 ] && [ -f "$build/Testing/Temporary/LastTest.log" ]; then
    awk -f scripts/failure-excerpts.awk "$build/Testing/Temporary/LastTest.log"
  fi
  if [ -d "$build/campaign" ]; then echo "$build: campaign screenshots and contact sheet in $build/campaign"; fi
  return "$status"
}

# check_listed <build folder> <kind...>: fails, with a line that says so, when the build lists no
# test of a kind it should run: units (the test programs other than test_e2e) or game (test_e2e,
# which starts the game).
check_listed() {
  local build=$1 kind programs status=0
  shift
  programs=$(ctest --test-dir "$build" --show-only=json-v1 | grep -o '"[^"]*/bin/test_[A-Za-z0-9_]*"' |
    sed 's|.*/bin/||; s|"$||' | sort -u) || true
  for kind; do
    case $kind in
      units) grep -vx test_e2e <<<"$programs" | grep -q . ;;
      game) grep -qx test_e2e <<<"$programs" ;;
    esac || { echo "$build lists no $kind tests, and this build must run them"; status=1; }
  done
  return "$status"
}

# check_skips <build folder>: prints every test of the last run that was skipped, with why, and
# fails on one that tests/expected-skips.txt does not name (QZ5_ALLOW_SKIPS=1: prints only).
check_skips() {
  local log=$1/Testing/Temporary/LastTest.log line name status=0
  [ -f "$log" ] || return 0
  while IFS= read -r line; do
    echo "$1: $line"
    name=${line#skipped: }
    name=${name%%: *}
    if ! grep -qxF -- "$name" <(sed 's/[[:space:]]*#.*//' tests/expected-skips.txt) && [ "${QZ5_ALLOW_SKIPS:-0}" != 1 ]; then
      echo "$1: $name was skipped, and tests/expected-skips.txt does not expect it (QZ5_ALLOW_SKIPS=1 allows skips)"
      status=1
    fi
  done < <(awk -f scripts/skipped-tests.awk "$log")
  return "$status"
}

# check_headers <build folder>: compiles every header alone, prints the time.
check_headers() {
  local start=$SECONDS status=0
  cmake --build "$1" --target header_check || status=$?
  echo "$1: headers checked in $((SECONDS - start)) s (exit $status)"
  return "$status"
}

# beside <name> <command...>: runs the command in the background at the lowest priority, in a
# process group of its own, its output into build/<name>.log.
# settle <name>: waits for it, prints its output and returns its exit code.
declare -A beside_pids=()
beside() {
  local name=$1
  shift
  set -m
  (renice -n 19 -p "$BASHPID" >/dev/null && "$@") >"build/$name.log" 2>&1 &
  set +m
  beside_pids[$name]=$!
}
settle() {
  local name=$1 status=0
  wait "${beside_pids[$name]}" || status=$?
  unset "beside_pids[$name]"
  cat "build/$name.log"
  return "$status"
}

ctest_args=("$@")
# The two build folders take about 7 GB together; a full disk shows as odd compile failures.
echo "free disk space here: $(df -h --output=avail . | tail -1 | tr -d ' ')"
mkdir -p build
failed=0
release=build/release-tests
sanitizer=(build/test -DCMAKE_BUILD_TYPE=Debug -DQZ5_SANITIZE=ON)
release_programs=GAME sanitizer_programs=UNITS_AND_SMOKE
if [ "${QZ5_EVERY_TEST_IN_BOTH:-0}" = 1 ]; then release_programs=ALL sanitizer_programs=ALL; fi
sanitizer+=(-DQZ5_TEST_PROGRAMS="$sanitizer_programs")
sanitizer_built=0
if build "$release" -DCMAKE_BUILD_TYPE=Release -DQZ5_SANITIZE=OFF -DQZ5_DATA_FROM= -DQZ5_HEADER_CHECK=APART \
    -DQZ5_TEST_PROGRAMS="$release_programs"; then
  beside sanitizer-build build "${sanitizer[@]}" -DQZ5_DATA_FROM="$PWD/$release/bin"
  check_listed "$release" game || failed=1
  run_tests "$release" || failed=1
  check_skips "$release" || failed=1
  settle sanitizer-build && sanitizer_built=1
  beside header-check check_headers "$release"
else
  failed=1
  build "${sanitizer[@]}" -DQZ5_DATA_FROM= && sanitizer_built=1
fi
if [ "$sanitizer_built" = 1 ]; then
  check_listed "${sanitizer[0]}" units game || failed=1
  run_tests "${sanitizer[0]}" || failed=1
  check_skips "${sanitizer[0]}" || failed=1
else
  failed=1
fi
if [ -n "${beside_pids[header-check]:-}" ]; then
  settle header-check || failed=1
fi
if (( ${#ctest_args[@]} )) && [ "$tests_ran" = 0 ] && [ "$failed" = 0 ]; then
  echo "no test of either build matches: ${ctest_args[*]}"
  failed=1
fi
exit "$failed"
