#!/usr/bin/env bash
# Soak: many starts of the built game, each stopped by SIGTERM at a random moment, several copies
# side by side, beside a CPU load it makes itself. Counts crashes (deaths by a signal other than the
# close signal, sanitizer reports), hangs (no exit within --hang-timeout of SIGTERM), starts the
# game's own watch ended as stuck after SIGTERM, starts that never got ready, other exit codes and
# locks left held, and keeps the first report of each kind.
# Run by hand before a release; not part of the test suite.
#
#   scripts/soak.sh --bin build/release/bin --starts 10000 --copies 6
#   scripts/soak.sh --bin build/asan/bin --starts 1000 --copies 4 --displays 73,83,84,85
#
# Each copy has its own program name (PREFIX, PREFIX2, ...), its own program folder and data folder
# under WORK/<n>/, and its own display: an Xvfb it starts on the given display numbers, or SDL's
# offscreen driver with --offscreen. Everything it starts is ended by pid when it ends.
set -u

usage() {
  cat <<'EOF'
usage: soak.sh --bin DIR [options]
  --bin DIR             folder of the built game (qz5 and its QZ5.dat*)
  --starts N            starts in all (default 100)
  --copies C            copies side by side (default 2)
  --load L              busy loops beside them (default twice the cores; 0 for none)
  --after S             SIGTERM at a random moment from 0 to S seconds after ready (default 3)
  --early P             percent of starts stopped at a random moment before ready (default 10)
  --displays LIST       X display numbers for the copies, comma-separated (default 73,83,...,89);
                        each copy with a number gets an Xvfb of its own
  --offscreen           copies without a display number use SDL's offscreen driver
                        (with --displays '' all of them)
  --minutes M           start nothing new after M minutes (default: no bound)
  --ready-timeout S     a start not ready within S seconds is stopped and counted (default 90)
  --hang-timeout S      a start not ended S seconds after SIGTERM is a hang, then SIGKILLed (default 20)
  --work DIR            where copies, logs and reports go (default /tmp/qz5-soak)
  --name PREFIX         program name of the copies (default qz5-soak)
EOF
}

BIN="" STARTS=100 COPIES=2 LOAD=$(( 2 * $(nproc) )) AFTER=3 EARLY=10 DISPLAYS="73,83,84,85,86,87,88,89"
OFFSCREEN=0 MINUTES=0 READY_TIMEOUT=90 HANG_TIMEOUT=20 WORK=/tmp/qz5-soak PREFIX=qz5-soak
while (( $# )); do
  case "$1" in
    --bin) BIN=$2; shift ;;
    --starts) STARTS=$2; shift ;;
    --copies) COPIES=$2; shift ;;
    --load) LOAD=$2; shift ;;
    --after) AFTER=$2; shift ;;
    --early) EARLY=$2; shift ;;
    --displays) DISPLAYS=$2; shift ;;
    --offscreen) OFFSCREEN=1 ;;
    --minutes) MINUTES=$2; shift ;;
    --ready-timeout) READY_TIMEOUT=$2; shift ;;
    --hang-timeout) HANG_TIMEOUT=$2; shift ;;
    --work) WORK=$2; shift ;;
    --name) PREFIX=$2; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "soak.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
[[ -n $BIN && -x $BIN/qz5 && -f $BIN/QZ5.dat ]] || { echo "soak.sh: no game in '$BIN'" >&2; usage >&2; exit 2; }
IFS=, read -r -a DISPLAY_LIST <<<"$DISPLAYS"
if (( !OFFSCREEN && ${#DISPLAY_LIST[@]} < COPIES )); then
  echo "soak.sh: $COPIES copies need $COPIES displays (--displays) or --offscreen" >&2
  exit 2
fi
BIN=$(cd "$BIN" && pwd)
RESULTS=$WORK/results
SUMMARY=$WORK/summary.txt
REPORTS=$WORK/reports
KEEP_CORES=3  # cores are large: the first few are kept with their backtraces
KEEP_EACH=500
mkdir -p "$WORK" "$REPORTS"
# Leaks at exit count, except those of the system's libraries under SDL (never the game's own);
# under ThreadSanitizer, the software GL driver's own threads synchronise in code it cannot see.
printf 'leak:libdbus-1.so\n' >"$WORK/lsan.supp"
printf 'called_from_lib:swrast_dri.so\nrace:swrast_dri.so\n' >"$WORK/tsan.supp"
: >"$RESULTS"
BEGAN=$(date +%s)

HELPERS=()  # pids of the Xvfbs and busy loops
WORKERS=()
cleanup() {
  trap - EXIT INT TERM HUP
  (( ${#WORKERS[@]} )) && kill -TERM "${WORKERS[@]}" 2>/dev/null
  (( ${#WORKERS[@]} )) && wait "${WORKERS[@]}" 2>/dev/null
  (( ${#HELPERS[@]} )) && kill -TERM "${HELPERS[@]}" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
STOPPING=0
trap 'STOPPING=1' INT TERM HUP

now_ms() { date +%s%3N; }

# The state letter of a process, "" once it is gone (a zombie still answers kill -0).
process_state() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }
is_running() { local s; s=$(process_state "$1"); [[ -n $s && $s != Z ]]; }

# True when someone holds a lock file in the data folder (the game keeps it in a folder per version).
lock_is_held() {
  local lock
  while IFS= read -r lock; do
    flock -n -E 99 "$lock" true 2>/dev/null || return 0
  done < <(find "$1" -maxdepth 2 -name QZ5.lock -type f 2>/dev/null)
  return 1
}

# Keeps the first report of a kind: the log, standard error and whatever else is named.
keep_first() {
  local kind=$1 dir=$2; shift 2
  mkdir "$REPORTS/$kind" 2>/dev/null || return 0
  cp "$dir/bin/QZ5.log" "$REPORTS/$kind/" 2>/dev/null
  cp "$dir/stderr" "$REPORTS/$kind/" 2>/dev/null
  local extra
  for extra in "$@"; do [[ -e $extra ]] && cp -r "$extra" "$REPORTS/$kind/"; done
}

backtrace_of_core() {
  local exe=$1 core=$2 out=$3
  command -v gdb >/dev/null || return 0
  timeout 120 gdb -batch -nx -ex 'info threads' -ex 'thread apply all bt' "$exe" "$core" >"$out" 2>&1
}

backtrace_of_process() {
  local pid=$1 out=$2
  command -v gdb >/dev/null || return 0
  timeout 60 gdb -batch -nx -p "$pid" -ex 'info threads' -ex 'thread apply all bt' >"$out" 2>&1
}

sanitizer_report() { grep -qE 'ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:|WARNING: ThreadSanitizer' "$1"; }

# One copy's folders: a program of its own name beside copies of the data archives.
prepare_copy() {
  local n=$1 name=$2 dir=$WORK/$1
  rm -rf "$dir/bin"
  mkdir -p "$dir/bin" "$dir/data" "$dir/cores"
  cp "$BIN"/QZ5.dat* "$BIN/QZ5.cfg.static" "$dir/bin/"
  [[ -f $BIN/readme.htm ]] && cp "$BIN/readme.htm" "$dir/bin/"
  cp "$BIN/qz5" "$dir/bin/$name"
}

start_display() {
  local number=$1
  Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb$number.log" 2>&1 &
  HELPERS+=($!)
  local tries
  for tries in $(seq 50); do
    [[ -e /tmp/.X11-unix/X$number ]] && return 0
    sleep 0.1
  done
  echo "soak.sh: Xvfb :$number did not come up (see $WORK/xvfb$number.log)" >&2
  return 1
}

# One start: returns after the game ended (or was killed) and its line is in the results.
one_start() {
  local n=$1 name=$2 start=$3 dir=$WORK/$1
  local exe=$dir/bin/$name log=$dir/bin/QZ5.log lock=$dir/data
  rm -f "$log" "$dir/stderr" "$dir"/bin/core*
  local early=$(( RANDOM % 100 < EARLY ))
  local delay_ms=$(( RANDOM * 32768 + RANDOM ))
  local t0 pid ready_ms=-1 verdict=ok detail=""
  t0=$(now_ms)
  (
    cd "$dir/bin" || exit 127
    ulimit -c unlimited
    export U3_APP_DATA_PATH=$dir/data/ SDL_AUDIODRIVER=dummy
    if [[ -n $DISPLAY_NUMBER ]]; then export DISPLAY=:$DISPLAY_NUMBER; else export SDL_VIDEODRIVER=offscreen; fi
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$WORK/lsan.supp:print_suppressions=0}
    export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$WORK/tsan.supp:second_deadlock_stack=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    exec "./$name" </dev/null >/dev/null 2>"$dir/stderr"
  ) &
  pid=$!
  if (( early )); then
    # Somewhere in start-up, ready or not: at most 4 s after the start.
    delay_ms=$(( delay_ms % 4000 ))
    sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  else
    local deadline=$(( t0 + READY_TIMEOUT * 1000 ))
    while is_running "$pid"; do
      if grep -q 'Entering game loop\.' "$log" 2>/dev/null; then ready_ms=$(( $(now_ms) - t0 )); break; fi
      (( $(now_ms) > deadline )) && { verdict=notready; break; }
      (( running )) || break
      sleep 0.05
    done
    if (( ready_ms >= 0 && running )); then
      delay_ms=$(( delay_ms % (AFTER * 1000 + 1) ))
      sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
    fi
  fi
  local term_ms=-1 ended=1
  if is_running "$pid"; then
    term_ms=$(( $(now_ms) - t0 ))
    kill -TERM "$pid" 2>/dev/null
    local deadline=$(( $(now_ms) + HANG_TIMEOUT * 1000 ))
    while is_running "$pid" && (( $(now_ms) < deadline )); do sleep 0.05; done
    if is_running "$pid"; then
      ended=0
      verdict=hang
      lock_is_held "$lock" && detail="lock held while hanging"
      backtrace_of_process "$pid" "$dir/hang-backtrace.txt"
      keep_first hang "$dir" "$dir/hang-backtrace.txt"
      kill -KILL "$pid" 2>/dev/null
    fi
  fi
  local rc
  wait "$pid"
  rc=$?
  # A signal to the soak interrupts the wait: wait again until the game is gone.
  local again
  while (( rc > 128 )) && [[ -n $(process_state "$pid") ]]; do
    wait "$pid"
    again=$?
    (( again == 127 )) && break  # reaped already
    rc=$again
  done
  local end_ms=$(( $(now_ms) - t0 ))
  if (( ended )); then
    if sanitizer_report "$dir/stderr"; then
      verdict=sanitizer
    elif grep -q 'after the close signal (stuck)' "$dir/stderr"; then
      verdict=stuck
      detail="ended by its own watch after the close signal"
    elif (( rc > 128 && rc != 128 + 15 )); then
      verdict=crash
      detail="signal $((rc - 128))"
    elif [[ $verdict == ok && $rc -ne 0 && $rc -ne 143 ]]; then
      verdict=exitcode
      detail="exit code $rc"
    fi
  fi
  if [[ $verdict != hang ]] && lock_is_held "$lock"; then
    detail="${detail:+$detail; }lock left held after the exit"
    keep_first lockheld "$dir"
    echo "$n $start lockheld $rc $ready_ms $term_ms $end_ms lock left held" >>"$RESULTS"
  fi
  case $verdict in
    crash)
      local core
      core=$(ls "$dir"/bin/core* 2>/dev/null | head -1)
      if [[ -n $core ]] && (( $(ls "$dir/cores" | wc -l) < KEEP_CORES )); then
        mv "$core" "$dir/cores/$name-$start.core"
        cp "$exe" "$dir/cores/$name-$start.exe"
        backtrace_of_core "$dir/cores/$name-$start.exe" "$dir/cores/$name-$start.core" "$dir/crash-backtrace.txt"
      fi
      keep_first crash "$dir" "$dir/crash-backtrace.txt" ;;
    sanitizer|exitcode|notready|stuck) keep_first "$verdict" "$dir" ;;
  esac
  # Standard error and log of every start that was not all right, up to a bound, beside the first reports.
  if [[ $verdict != ok ]] && (( $(ls "$REPORTS/each" 2>/dev/null | wc -l) < KEEP_EACH )); then
    mkdir -p "$REPORTS/each"
    cp "$dir/stderr" "$REPORTS/each/$verdict-$name-$start.stderr" 2>/dev/null
    cp "$dir/bin/QZ5.log" "$REPORTS/each/$verdict-$name-$start.log" 2>/dev/null
  fi
  rm -f "$dir"/bin/core*
  echo "$n $start $verdict $rc $ready_ms $term_ms $end_ms $detail" >>"$RESULTS"
}

worker() {
  local n=$1 name=$PREFIX
  (( n > 1 )) && name=$PREFIX$n
  RANDOM=$(( n * 7919 + $$ % 10007 ))
  DISPLAY_NUMBER=${DISPLAY_LIST[n - 1]:-}
  running=1
  trap 'running=0' TERM
  local start=$n
  while (( running && start <= STARTS )); do
    (( MINUTES > 0 && $(date +%s) - BEGAN >= MINUTES * 60 )) && break
    one_start "$n" "$name" "$start"
    start=$(( start + COPIES ))
  done
}

summary() {
  local seconds=$(( $(date +%s) - BEGAN ))
  awk -v seconds="$seconds" -v copies="$COPIES" -v load="$LOAD" -v bin="$BIN" -v reports="$REPORTS" '
    $3 != "lockheld" { starts++; kind[$3]++; if ($5 >= 0) { ready += $5; readies++ } }
    $3 == "lockheld" { kind["lockheld"]++ }
    $3 == "hang" && /lock held/ { heldhangs++ }
    END {
      printf "game:        %s\n", bin
      printf "copies:      %d side by side, %d busy loops\n", copies, load
      printf "duration:    %d s (%.1f starts a minute)\n", seconds, seconds ? starts * 60 / seconds : 0
      printf "starts:      %d (ready after %.2f s on average)\n", starts, readies ? ready / readies / 1000 : 0
      printf "crashes:     %d\n", kind["crash"]
      printf "sanitizer:   %d\n", kind["sanitizer"]
      printf "hangs:       %d (%d of them holding the lock)\n", kind["hang"], heldhangs
      printf "stuck:       %d (ended by their own watch after SIGTERM)\n", kind["stuck"]
      printf "lock held:   %d\n", kind["lockheld"]
      printf "not ready:   %d\n", kind["notready"]
      printf "other exits: %d\n", kind["exitcode"]
      printf "reports:     %s\n", reports
    }' "$RESULTS"
  printf 'load:        %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
  local kind
  for kind in crash sanitizer hang stuck lockheld notready exitcode; do
    [[ -d $REPORTS/$kind ]] || continue
    echo "first $kind: $(grep -m1 " $kind " "$RESULTS")"
    [[ -f $REPORTS/$kind/stderr ]] && sed -n '1,12p' "$REPORTS/$kind/stderr" | sed 's/^/    stderr: /'
    [[ -f $REPORTS/$kind/QZ5.log ]] && tail -n 3 "$REPORTS/$kind/QZ5.log" | sed 's/^/    log: /'
  done
}

for n in $(seq "$COPIES"); do
  name=$PREFIX
  (( n > 1 )) && name=$PREFIX$n
  prepare_copy "$n" "$name"
  if [[ -n ${DISPLAY_LIST[n - 1]:-} ]]; then start_display "${DISPLAY_LIST[n - 1]}" || exit 1; fi
done
for _ in $(seq "$LOAD"); do
  sh -c 'while :; do :; done' &
  HELPERS+=($!)
done
for n in $(seq "$COPIES"); do
  worker "$n" &
  WORKERS+=($!)
done
while (( !STOPPING )); do
  alive=0
  for pid in "${WORKERS[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
  (( alive )) || break
  sleep 10 &
  wait $!
  printf '%s  %d starts, %d not ok, load %s\n' "$(date +%T)" "$(grep -vc ' lockheld ' "$RESULTS")" \
    "$(grep -vc ' ok ' "$RESULTS")" "$(cut -d' ' -f1 /proc/loadavg)"
done
# Stopped early: each copy ends the start it is in (bounded by the hang time-out) and stops.
(( STOPPING )) && kill -TERM "${WORKERS[@]}" 2>/dev/null
for pid in "${WORKERS[@]}"; do
  while kill -0 "$pid" 2>/dev/null; do wait "$pid" 2>/dev/null; done
done
WORKERS=()
summary | tee "$SUMMARY"
