#!/usr/bin/env bash
# The table of breaks: each row undoes one fix (a Perl substitution on one file) and names the
# tests that must then fail. For each row this script applies the edit in a scratch copy of the
# repository's current commit, builds what changed, runs the tests and says whether they caught
# it. See docs/developing.md, "The table of breaks", and --help.
set -uo pipefail

usage() {
  cat <<'EOF'
Usage: scripts/breaks.sh [OPTION...] [NAME...]

Runs the rows of the table of breaks (scripts/breaks/*.tsv), or the rows NAME...: for each, the
edit that undoes a fix is applied in a scratch clone of the current commit (HEAD; uncommitted
changes are not included), the build is brought up to date, and the named tests run, each with a
time bound (side by side where ./test.sh runs them so). Every row is one of: caught (each named
test failed), NOT CAUGHT (some passed or were skipped), STALE (the edit changes nothing, or the
file is missing), BUILD FAILED (the edit broke the build: not a catch), HUNG (a test outlived its
bound: not a catch). Exit 0 only when every row run was caught; 2 for a malformed table or a
wrong argument.

Options:
  --list             list every row (name, build, file, tests) and exit
  --table DIR        read the table from DIR/*.tsv (default: scripts/breaks)
  --scratch DIR      the scratch folder: the clone and one build folder per build kind, kept
                     between runs so that a run rebuilds only what its edits touch
                     (default: build/breaks in the repository)
  --kind KIND        run only the rows of build kind KIND (release or sanitizer)
  -j, --jobs N       parallel build jobs (default: the number of processors)
  --timeout S        bound on each test program's run, in seconds (default: 600)
  -h, --help         this text

The builds are configured as ./test.sh configures build/release-tests (release) and build/test
(sanitizer), but with every test program in each, inside the scratch clone. X displays for the end-to-end tests: QZ5_TEST_X_DISPLAYS.
EOF
}

repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel) || exit 2
table="$repo/scripts/breaks"
scratch="$repo/build/breaks"
kind_wanted=""
jobs=$(nproc)
bound=600
list=0
names=()
while (($#)); do
  case $1 in
    --list) list=1 ;;
    --table | --scratch | --kind | -j | --jobs | --timeout)
      (($# > 1)) || { echo "breaks.sh: $1 needs a value (see --help)" >&2; exit 2; }
      case $1 in
        --table) table=$2 ;;
        --scratch) scratch=$2 ;;
        --kind) kind_wanted=$2 ;;
        -j | --jobs) jobs=$2 ;;
        --timeout) bound=$2 ;;
      esac
      shift ;;
    -h | --help) usage; exit 0 ;;
    -*) echo "breaks.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) names+=("$1") ;;
  esac
  shift
done
[[ $jobs =~ ^[1-9][0-9]*$ && $bound =~ ^[1-9][0-9]*$ ]] || { echo "breaks.sh: --jobs and --timeout take a positive number" >&2; exit 2; }
[[ -z $kind_wanted || $kind_wanted == release || $kind_wanted == sanitizer ]] || { echo "breaks.sh: --kind is release or sanitizer" >&2; exit 2; }

# The table: parallel arrays indexed by row.
row_name=() row_file=() row_edit=() row_tests=() row_kind=() row_where=()
declare -A row_index=()
read_table() {
  local tsv lineno line fields errors=0
  shopt -s nullglob
  local files=("$table"/*.tsv)
  shopt -u nullglob
  ((${#files[@]})) || { echo "breaks.sh: no table files in $table" >&2; exit 2; }
  for tsv in "${files[@]}"; do
    lineno=0
    while IFS= read -r line || [[ -n $line ]]; do
      lineno=$((lineno + 1))
      [[ -z ${line//[[:space:]]/} || $line == \#* ]] && continue
      IFS=$'\t' read -r -a fields <<<"$line"
      local where="${tsv#"$repo"/}:$lineno" problem=""
      if ((${#fields[@]} < 4 || ${#fields[@]} > 5)); then
        problem="${#fields[@]} fields, not 4 or 5 separated by single tabs"
      elif [[ ! ${fields[0]} =~ ^[a-z0-9]+(-[a-z0-9]+)*$ ]]; then
        problem="name '${fields[0]}' is not lowercase letters, digits and dashes"
      elif [[ -n ${row_index[${fields[0]}]:-} ]]; then
        problem="name '${fields[0]}' also at ${row_where[${row_index[${fields[0]}]}]}"
      elif [[ ${fields[1]} == /* || /${fields[1]}/ == */../* ]]; then
        problem="file '${fields[1]}' is not a path inside the repository"
      elif [[ -n ${fields[4]:-} && ${fields[4]} != release && ${fields[4]} != sanitizer ]]; then
        problem="build '${fields[4]}' is not release or sanitizer"
      elif [[ ! ${fields[3]} =~ ^(test_[a-z0-9_]+:[^[:space:]]+)([[:space:]]+test_[a-z0-9_]+:[^[:space:]]+)*$ ]]; then
        problem="tests '${fields[3]}' are not BINARY:FILTER words"
      fi
      if [[ -n $problem ]]; then
        echo "breaks.sh: $where: $problem" >&2
        errors=1
        continue
      fi
      row_index[${fields[0]}]=${#row_name[@]}
      row_name+=("${fields[0]}") row_file+=("${fields[1]}") row_edit+=("${fields[2]}")
      row_tests+=("${fields[3]}") row_kind+=("${fields[4]:-release}") row_where+=("$where")
    done <"$tsv"
  done
  ((errors == 0)) || exit 2
}
read_table

if ((list)); then
  for i in "${!row_name[@]}"; do
    printf '%s\t%s\t%s\t%s\n' "${row_name[$i]}" "${row_kind[$i]}" "${row_file[$i]}" "${row_tests[$i]}"
  done
  exit 0
fi

# The rows to run: those named (in any order), or all; release rows first, as the sanitizer build
# takes its data archives from the release build, and rows on one file together, so that undoing
# one edit and applying the next rebuild that file once.
selected=()
if ((${#names[@]})); then
  for name in "${names[@]}"; do
    [[ -n ${row_index[$name]:-} ]] || { echo "breaks.sh: no row named $name (see --list)" >&2; exit 2; }
    selected+=("${row_index[$name]}")
  done
else
  selected=("${!row_name[@]}")
fi
order=()
for kind in release sanitizer; do
  [[ -z $kind_wanted || $kind_wanted == "$kind" ]] || continue
  while IFS=$'\t' read -r _ i; do
    [[ -n $i ]] && order+=("$i")
  done < <(for i in "${selected[@]}"; do
             [[ ${row_kind[$i]} == "$kind" ]] && printf '%s\t%s\n' "${row_file[$i]}" "$i"
           done | sort -s -t $'\t' -k1,1)
done
((${#order[@]})) || { echo "breaks.sh: no row to run"; exit 0; }

mkdir -p "$scratch" || exit 2
scratch=$(cd "$scratch" && pwd)
case "$scratch/" in
  "$repo/build/"*) ;;
  "$repo/"*) echo "breaks.sh: the scratch folder lies in the repository's tree outside build/: $scratch" >&2; exit 2 ;;
esac
exec 9>"$scratch/lock"
flock -n 9 || { echo "breaks.sh: another run uses $scratch" >&2; exit 2; }
tree="$scratch/tree"
logs="$scratch/logs"
mkdir -p "$logs"

# start COMMAND...: starts the command in the background in a process group of its own (its pid
# in started), so that a signal to this script is handled at once and ends the command with all it
# started (ninja and the test's runner end their own children on SIGTERM). finish PID: waits for
# it; its exit code. job COMMAND...: both.
running=()
start() {
  set -m
  "$@" </dev/null &
  started=$!
  set +m
  running+=("$started")
}
finish() {
  local status=0 k
  wait "$1" || status=$?
  for k in "${!running[@]}"; do [[ ${running[$k]} == "$1" ]] && unset "running[$k]"; done
  return "$status"
}
job() {
  start "$@"
  finish "$started"
}
exec 8>&2  # this script's own standard error, also while a command's output goes to a log
interrupted() {
  trap '' INT TERM HUP
  echo "breaks.sh: interrupted; the scratch clone is put back to the commit" >&8
  local pid
  for pid in "${running[@]}"; do kill -TERM -- "-$pid" 2>/dev/null; done
  for pid in "${running[@]}"; do wait "$pid" 2>/dev/null; done
  git -C "$tree" reset -q --hard 2>/dev/null
  exit "$1"
}
trap 'interrupted 130' INT
trap 'interrupted 143' TERM
trap 'interrupted 129' HUP

# The scratch clone at the repository's HEAD (a local clone shares the objects by hard links).
commit=$(git -C "$repo" rev-parse HEAD) || exit 2
if [[ ! -d $tree/.git ]]; then
  git clone -q --no-checkout "$repo" "$tree" || exit 2
fi
git -C "$tree" fetch -q "$repo" HEAD && [[ $(git -C "$tree" rev-parse FETCH_HEAD) == "$commit" ]] || { echo "breaks.sh: cannot fetch $commit into $tree" >&2; exit 2; }
git -C "$tree" checkout -q --force --detach "$commit" && git -C "$tree" reset -q --hard || exit 2
dirty=""
[[ -n $(git -C "$repo" status --porcelain --untracked-files=no) ]] && dirty=" (uncommitted changes in $repo are not included)"
echo "breaks: commit $(git -C "$repo" log -1 --format='%h %s' | cut -c1-70)$dirty"
echo "breaks: ${#order[@]} rows, scratch $scratch, -j $jobs, $bound s per test run"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# build_folder KIND: the build folder of that kind, as ./test.sh names it.
build_folder() {
  if [[ $1 == release ]]; then echo "$tree/build/release-tests"; else echo "$tree/build/test"; fi
}
# build KIND LOG [TARGET...]: configures (once per run) as ./test.sh does, but with every test
# program in both builds (a row may name any), and builds the targets (all without any).
declare -A configured=()
build() {
  local kind=$1 log=$2 folder options
  folder=$(build_folder "$kind")
  shift 2
  if [[ $kind == release ]]; then
    options=(-DCMAKE_BUILD_TYPE=Release -DQZ5_SANITIZE=OFF -DQZ5_DATA_FROM= -DQZ5_HEADER_CHECK=APART)
  else
    options=(-DCMAKE_BUILD_TYPE=Debug -DQZ5_SANITIZE=ON -DQZ5_DATA_FROM="$tree/build/release-tests/bin")
  fi
  : >"$log"
  if [[ -z ${configured[$kind]:-} ]]; then
    job cmake -S "$tree" -B "$folder" -G Ninja -DQZ5_TESTS=ON -DCMAKE_UNITY_BUILD="${QZ5_UNITY_BUILD:-ON}" \
      -DQZ5_TEST_PROGRAMS=ALL "${options[@]}" >>"$log" 2>&1 || return 1
    configured[$kind]=1
  fi
  local targets=()
  (($#)) && targets=(--target "$@")
  job cmake --build "$folder" -j "$jobs" "${targets[@]}" >>"$log" 2>&1
}

# The sanitizer build copies its data archives from the release build, which is brought up to
# date from the unbroken tree first.
prepare() {
  local kind=$1 start=$SECONDS log="$logs/build-$1.log"
  git -C "$tree" reset -q --hard
  if [[ $kind == sanitizer ]]; then
    build release "$logs/build-release-data.log" qz5_data || { echo "breaks: the release build's data archives did not build at $commit: $logs/build-release-data.log"; exit 1; }
  fi
  build "$kind" "$log" || { echo "breaks: the $kind build fails at $commit itself: $log"; exit 1; }
  echo "breaks: $kind build up to date in $((SECONDS - start)) s"
}

# start_test KIND BINARY:FILTER LOG: starts the test program in its build folder through the ctest
# runner (which judges the run by GoogleTest's report and kills what the tests left), with a
# bound; its pid in started, or none when the filter matches no test.
start_test() {
  local folder binary=${2%%:*} filter=${2#*:} count
  folder=$(build_folder "$1")
  started=""
  count=$(cd "$folder" && "bin/$binary" --gtest_list_tests --gtest_filter="$filter" 2>/dev/null | grep -c '^  ')
  [[ ${count:-0} -eq 0 ]] && return
  start env -C "$folder" timeout -s TERM -k 10 "$bound" bin/qz5-test-runner "$count" "bin/$binary" \
    --gtest_filter="$filter" >"$3" 2>&1
}

# finish_test PID: waits for a test started by start_test; sets result: passed, failed, skipped,
# hung or "matches no test" (no PID).
finish_test() {
  local status=0
  [[ -n $1 ]] || { result="matches no test"; return; }
  finish "$1" || status=$?
  case $status in
    0) result=passed ;;
    124 | 137) result=hung ;;
    77) result=skipped ;;
    *) result=failed ;;
  esac
}

# run_tests KIND NAME TEST...: runs a row's tests side by side where ./test.sh does: a test runs
# after the tests of its own suite (one ctest test, one process there), and those that start the
# game (test_e2e's) at most two at once, the game slots of tests/game-slots.json. Sets results to
# each one's result, in order; the logs are $logs/NAME.K.log.
run_tests() {
  local kind=$1 name=$2 test j pids=() suites=() games
  local -A ended=()
  shift 2
  for test in "$@"; do
    games=()
    for j in "${!pids[@]}"; do
      [[ -z ${pids[$j]} || -n ${ended[${pids[$j]}]:-} ]] && continue
      if [[ ${suites[$j]} == test_e2e:* ]]; then
        games+=("${pids[$j]}")
      elif [[ ${suites[$j]} == "${test%%.*}" ]]; then
        finish_test "${pids[$j]}"
        ended[${pids[$j]}]=$result
      fi
    done
    if [[ $test == test_e2e:* ]] && ((${#games[@]} >= 2)); then
      finish_test "${games[0]}"
      ended[${games[0]}]=$result
    fi
    start_test "$kind" "$test" "$logs/$name.$((${#pids[@]} + 1)).log"
    pids+=("$started") suites+=("${test%%.*}")
  done
  results=()
  for j in "${!pids[@]}"; do
    if [[ -n ${pids[$j]} && -n ${ended[${pids[$j]}]:-} ]]; then
      result=${ended[${pids[$j]}]}
    else
      finish_test "${pids[$j]}"
    fi
    results+=("$result")
  done
}

declare -A counts=()
start_all=$SECONDS
prepared=""
n=0
width=0
for i in "${order[@]}"; do ((${#row_name[$i]} > width)) && width=${#row_name[$i]}; done
for i in "${order[@]}"; do
  n=$((n + 1))
  name=${row_name[$i]} file=${row_file[$i]} kind=${row_kind[$i]}
  [[ $prepared == *"<$kind>"* ]] || { prepare "$kind"; prepared+="<$kind>"; }
  row_start=$SECONDS
  git -C "$tree" reset -q --hard
  verdict="" detail=""
  if [[ ! -f $tree/$file ]]; then
    verdict=STALE detail="no file $file"
  else
    before=$(git -C "$tree" hash-object "$file")
    if ! (cd "$tree" && perl -0777 -pi -e "${row_edit[$i]}" "$file") >"$logs/$name.edit.log" 2>&1; then
      verdict=STALE detail="the edit fails: $(head -c 200 "$logs/$name.edit.log")"
    elif [[ $(git -C "$tree" hash-object "$file") == "$before" ]]; then
      verdict=STALE detail="the edit changes nothing in $file"
    fi
  fi
  build_time=0
  if [[ -z $verdict ]]; then
    # The test programs the row names, and with them what they need (the game, its data).
    targets=()
    for test in ${row_tests[$i]}; do [[ " ${targets[*]} " == *" ${test%%:*} "* ]] || targets+=("${test%%:*}"); done
    build_start=$SECONDS
    if ! build "$kind" "$logs/$name.build.log" "${targets[@]}"; then
      verdict="BUILD FAILED" detail="the edit breaks the build, which is not a catch: $logs/$name.build.log"
    fi
    build_time=$((SECONDS - build_start))
  fi
  if [[ -z $verdict ]]; then
    passed=() hung=() k=0
    run_tests "$kind" "$name" ${row_tests[$i]}
    for test in ${row_tests[$i]}; do
      result=${results[$k]}
      k=$((k + 1))
      case $result in
        failed) ;;
        hung) hung+=("$test") ;;
        *) passed+=("$test ($result)") ;;
      esac
    done
    if ((${#hung[@]})); then
      verdict=HUNG detail="outlived ${bound} s, which is not a catch: ${hung[*]} (logs $logs/$name.*.log)"
    elif ((${#passed[@]})); then
      verdict="NOT CAUGHT" detail="not failed: ${passed[*]} (logs $logs/$name.*.log)"
    else
      verdict=caught
    fi
  fi
  git -C "$tree" reset -q --hard
  counts[$verdict]=$((${counts[$verdict]:-0} + 1))
  printf '[%d/%d] %-*s %-9s %-12s %4d s (build %d s)%s\n' "$n" "${#order[@]}" "$width" "$name" "$kind" "$verdict" \
    "$((SECONDS - row_start))" "$build_time" "${detail:+  $detail}"
done

summary=""
for verdict in caught "NOT CAUGHT" STALE "BUILD FAILED" HUNG; do
  summary+="${summary:+, }${counts[$verdict]:-0} ${verdict,,}"
done
echo "breaks: ${#order[@]} rows: $summary, in $((SECONDS - start_all)) s"
[[ ${counts[caught]:-0} -eq ${#order[@]} ]]
