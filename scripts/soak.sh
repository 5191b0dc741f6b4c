#!/usr/bin/env bash
# Soak: many starts of the built game, each stopped by SIGTERM, several copies side by side, beside
# a CPU load it makes itself. Two patterns of start, mixed: a plain start stopped at a random moment,
# and the recipe that found the rare close faults: Mesa's software renderer on one thread
# (LP_NUM_THREADS=1), damaged or re-signed player files, SIGTERM about 1 s after "Global
# initialization complete". Counts as faults crashes (deaths by a signal other than the close
# signal, sanitizer reports), hangs (no exit after SIGTERM within --hang-timeout of the game's own
# time: see await_close) and starts the game's own watch ended as stuck after SIGTERM; counts apart
# starts that never got ready, other exit codes and locks left held; keeps the first report of each
# kind. Exits 1 when there was a fault. In a build with the leak check every library stays loaded
# until the check (scripts/keep_libraries.c, preloaded), so the GL driver's memory is not read as
# leaked from an unknown module.
# Run by hand before a release; not part of the test suite.
#
# The builds: build/release (./run.sh) and build/test (./test.sh's, with the sanitizers).
#
#   scripts/soak.sh --bin build/release/bin --starts 10000 --copies 6
#   scripts/soak.sh --bin build/test/bin --starts 1000 --copies 4 --displays 73,83,84,85
#   scripts/soak.sh --bin build/release/bin --starts 5000 --recipe 100   # the recipe only
#   scripts/soak.sh --bin build/release/bin --starts 2000 --malloc-check  # glibc's checking allocator
#   scripts/soak.sh --bin build/release/bin --starts 500 --recipe 100 --stall-driver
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
  --recipe P            percent of starts that follow the recipe (default 50; 0 none, 100 all)
  --after S             plain starts: SIGTERM at a random moment from 0 to S seconds after ready
                        (default 3)
  --early P             percent of plain starts stopped at a random moment before ready (default 10)
  --malloc-check        the games run on glibc's checking allocator (libc_malloc_debug), which ends a
                        process whose heap blocks were written past or freed twice, whatever library
                        did it (the GL driver, SDL, ALSA: code no sanitizer build instruments), and
                        fills freed blocks; for a build without sanitizers
  --stall-driver        the OpenGL driver's threads sleep 200 us after each condition they broadcast
                        (scripts/driver_stall.c, preloaded; it needs a C compiler) and the heap keeps
                        no per-thread cache, so that a free racing a driver thread's unlock damages
                        the heap on most starts instead of once in thousands; for a build without
                        sanitizers
  --displays LIST       X display numbers for the copies, comma-separated (default 73,83,...,89);
                        each copy with a number gets an Xvfb of its own
  --offscreen           copies without a display number use SDL's offscreen driver
                        (with --displays '' all of them)
  --minutes M           start nothing new after M minutes (default: no bound)
  --ready-timeout S     a start not ready within S seconds is stopped and counted (default 90)
  --hang-timeout S      a start not ended after SIGTERM is a hang, then SIGKILLed, once it has slept S
                        seconds with none of its threads runnable, or been runnable ten times as
                        long; time the soak holds it stopped for its stacks does not count (default 20)
  --exit-timeout S      a start whose log says "Done. Clean exit." or whose sanitizer report has
                        begun has S seconds more for the runtime's exit (the leak check, symbolizing
                        the report) (default 120)
  --work DIR            where copies, logs and reports go (default /tmp/qz5-soak)
  --name PREFIX         program name of the copies (default qz5-soak)
EOF
}

BIN="" STARTS=100 COPIES=2 LOAD=$(( 2 * $(nproc) )) RECIPE=50 AFTER=3 EARLY=10 DISPLAYS="73,83,84,85,86,87,88,89"
OFFSCREEN=0 MINUTES=0 READY_TIMEOUT=90 HANG_TIMEOUT=20 EXIT_TIMEOUT=120 WORK=/tmp/qz5-soak PREFIX=qz5-soak MALLOC_CHECK=0
STALL_DRIVER=0
while (( $# )); do
  case "$1" in
    --bin) BIN=$2; shift ;;
    --starts) STARTS=$2; shift ;;
    --copies) COPIES=$2; shift ;;
    --load) LOAD=$2; shift ;;
    --recipe) RECIPE=$2; shift ;;
    --after) AFTER=$2; shift ;;
    --early) EARLY=$2; shift ;;
    --displays) DISPLAYS=$2; shift ;;
    --offscreen) OFFSCREEN=1 ;;
    --malloc-check) MALLOC_CHECK=1 ;;
    --stall-driver) STALL_DRIVER=1 ;;
    --minutes) MINUTES=$2; shift ;;
    --ready-timeout) READY_TIMEOUT=$2; shift ;;
    --hang-timeout) HANG_TIMEOUT=$2; shift ;;
    --exit-timeout) EXIT_TIMEOUT=$2; shift ;;
    --work) WORK=$2; shift ;;
    --name) PREFIX=$2; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "soak.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
[[ -n $BIN && -x $BIN/qz5 && -f $BIN/QZ5.dat ]] || { echo "soak.sh: no game in '$BIN'" >&2; usage >&2; exit 2; }
[[ $RECIPE =~ ^[0-9]+$ ]] && (( RECIPE <= 100 )) || { echo "soak.sh: --recipe takes a percentage" >&2; exit 2; }
# The system's own interpreter where there is one: a version manager's shim costs a shell script
# of its own on each of the recipe's several calls per start.
PYTHON=/usr/bin/python3
[[ -x $PYTHON ]] || PYTHON=$(command -v python3)
if (( RECIPE > 0 )) && [[ -z $PYTHON ]]; then
  echo "soak.sh: the recipe re-signs player files with python3, which is missing" >&2
  exit 2
fi
# glibc's checking allocator: each block's bounds checked as it is freed, freed blocks filled with
# a pattern (so that a read after the free sees nonsense, not the old value).
MALLOC_DEBUG_LIB="" MALLOC_DEBUG_TUNABLES=glibc.malloc.check=3:glibc.malloc.perturb=165
MALLOC_DEBUG_NAME="glibc's checking allocator ($MALLOC_DEBUG_TUNABLES)"
if (( MALLOC_CHECK )); then
  MALLOC_DEBUG_LIB=$(ldconfig -p | awk '/libc_malloc_debug\.so\.0 / { print $NF; exit }')
  [[ -n $MALLOC_DEBUG_LIB ]] || { echo "soak.sh: --malloc-check needs glibc's libc_malloc_debug.so.0 (glibc 2.34 or later)" >&2; exit 2; }
fi
if (( MALLOC_CHECK || STALL_DRIVER )) && ldd "$BIN/qz5" 2>/dev/null | grep -qE 'lib(a|t|l)san\.so'; then
  echo "soak.sh: --malloc-check and --stall-driver are for a build without sanitizers (they bring an allocator of their own)" >&2
  exit 2
fi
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
WAITED_MS=2500  # a close whose main thread sleeps this long on end gets its stacks taken
mkdir -p "$WORK" "$REPORTS"
# What every start preloads and the allocator's settings: the checking allocator, the driver's stall.
PRELOAD=$MALLOC_DEBUG_LIB TUNABLES=${MALLOC_DEBUG_LIB:+$MALLOC_DEBUG_TUNABLES}
STALL_DRIVER_NAME=""
if (( STALL_DRIVER )); then
  cc -O2 -Wall -shared -fPIC -o "$WORK/driver_stall.so" "$(dirname "$0")/driver_stall.c" -ldl ||
    { echo "soak.sh: --stall-driver could not build scripts/driver_stall.c" >&2; exit 2; }
  PRELOAD=${PRELOAD:+$PRELOAD:}$WORK/driver_stall.so TUNABLES=${TUNABLES:+$TUNABLES:}glibc.malloc.tcache_count=0
  STALL_DRIVER_NAME="its threads stalled after each broadcast (scripts/driver_stall.c), no per-thread heap cache"
fi
# The leak check's runtime comes first in the preloads (it must be the first library loaded), then
# a library that keeps every library loaded until the check.
LEAK_CHECK_RUNTIME=$(ldd "$BIN/qz5" 2>/dev/null | awk '$1 ~ /^lib(a|l)san\.so/ { print $3; exit }')
if [[ -n $LEAK_CHECK_RUNTIME ]]; then
  cc -O2 -Wall -shared -fPIC -o "$WORK/keep_libraries.so" "$(dirname "$0")/keep_libraries.c" ||
    { echo "soak.sh: a build with the leak check needs a C compiler for scripts/keep_libraries.c" >&2; exit 2; }
  PRELOAD=$LEAK_CHECK_RUNTIME:$WORK/keep_libraries.so
fi
# Leaks at exit count, except those of the system's libraries under SDL (never the game's own);
# under ThreadSanitizer, the software GL driver's own threads synchronise in code it cannot see.
printf 'leak:libdbus-1.so\n' >"$WORK/lsan.supp"
printf 'called_from_lib:swrast_dri.so\nrace:swrast_dri.so\n' >"$WORK/tsan.supp"
: >"$RESULTS"
BEGAN=$(date +%s)

HELPERS=()  # pids of the Xvfbs and busy loops
WORKERS=()
# The copies are told to stop by a file, never by a signal: a worker that died of one would leave
# its game running unsignalled. Each ends the start it is in (every wait there is bounded).
STOP_FILE=$WORK/stop
rm -f "$STOP_FILE"
stop_asked() { [[ -e $STOP_FILE ]]; }
cleanup() {
  trap - EXIT INT TERM HUP
  : >"$STOP_FILE"
  (( ${#WORKERS[@]} )) && wait "${WORKERS[@]}" 2>/dev/null
  (( ${#HELPERS[@]} )) && kill -TERM "${HELPERS[@]}" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
STOPPING=0
trap 'STOPPING=1' INT TERM HUP

# The clock in milliseconds, and naps, without a process of their own: the copies poll often, and
# a fork per poll is a load of its own that slows the games it watches.
now_ms() { local us=${EPOCHREALTIME//[!0-9]/}; echo $(( us / 1000 )); }
# NOW_MS set to the clock, for the polling loops (no subshell).
clock() { local us=${EPOCHREALTIME//[!0-9]/}; NOW_MS=$(( us / 1000 )); }
nap() { read -rt "$1" -u "$NAP_FD" _ || :; }

# The state letter of a process's first thread, "" once it is gone (a zombie still answers kill -0).
# The name in parentheses may hold spaces: the state follows its closing parenthesis.
stat_state() {
  local line
  { read -r line <"$1"; } 2>/dev/null || return 0
  line=${line##*) }
  echo "${line%% *}"
}
# STATE set to the state letter of a stat file, "" when it is gone (no subshell).
read_state() {
  local line=""
  { read -r line <"$1"; } 2>/dev/null
  line=${line##*) }
  STATE=${line%% *}
}
process_state() { stat_state "/proc/$1/stat"; }
# Running while any of its threads is: a first thread that has ended leaves a zombie leader while
# the others (and the process) go on.
is_running() {
  local stat
  for stat in /proc/"$1"/task/*/stat; do
    read_state "$stat"
    [[ $STATE == [!ZX] ]] && return 0
  done
  return 1
}

# Sleeps S.mmm seconds given in milliseconds.
sleep_ms() { nap "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"; }

# Waits until the log has a line matching the pattern (an extended regular expression) or the
# process has ended, at most until the deadline (ms); true when the line came. The log is read as
# it grows, by the shell itself.
await_line() {
  local pid=$1 log=$2 pattern=$3 deadline=$4 fd="" line partial="" found=1
  while is_running "$pid"; do
    [[ -z $fd && -f $log ]] && { exec {fd}<"$log"; } 2>/dev/null
    if [[ -n $fd ]]; then
      while IFS= read -r -u "$fd" line; do
        line=$partial$line partial=""
        [[ $line =~ $pattern ]] && { found=0; break 2; }
      done
      partial+=$line  # a line the game has not ended yet
    fi
    clock
    (( NOW_MS > deadline )) && break
    stop_asked && break
    nap 0.1
  done
  [[ -n $fd ]] && exec {fd}<&-
  (( found == 0 )) && return 0
  is_running "$pid" && return 1
  grep -qE "$pattern" "$log" 2>/dev/null
}

# True when someone holds a lock in the data folder (the game keeps it in a folder per version):
# the game's record lock (fcntl) on a QZ5.lock, or its fall-back flock on a folder, as the kernel
# lists them in /proc/locks (by device and inode); flock(1) sees no record lock.
lock_is_held() {
  local path stats device id
  while IFS= read -r path; do
    stats=$(stat -c '%d %i' "$path" 2>/dev/null) || continue
    device=${stats% *}
    printf -v id '%02x:%02x:%s' $(((device >> 8) & 0xfff)) $(((device & 0xff) | ((device >> 12) & 0xfff00))) "${stats#* }"
    awk -v id="$id" '{ for (i = 2; i <= NF; i++) if ($i == id) found = 1 } END { exit !found }' /proc/locks && return 0
  done < <(find "$1" -maxdepth 2 \( -name QZ5.lock -o -type d \) 2>/dev/null)
  return 1
}

# scan_new <descriptor variable> <partial-line variable> <file> <pattern>: reads the lines the file
# gained since the last call with the same variables (opening it when it first exists); true when
# one of them matches the extended regular expression.
scan_new() {
  local fd=${!1} partial=${!2} line found=1
  if [[ -z $fd && -f $3 ]]; then
    { exec {fd}<"$3"; } 2>/dev/null || fd=""
    printf -v "$1" '%s' "$fd"
  fi
  [[ -n $fd ]] || return 1
  while IFS= read -r -u "$fd" line; do
    line=$partial$line partial=""
    [[ $line =~ $4 ]] && { found=0; break; }
  done
  (( found == 0 )) || partial+=$line  # a line not ended yet
  printf -v "$2" '%s' "$partial"
  return "$found"
}

# True while one of the process's threads is runnable (running or waiting for a processor).
any_runnable() {
  local stat
  for stat in /proc/"$1"/task/*/stat; do
    read_state "$stat"
    [[ $STATE == R ]] && return 0
  done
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
  timeout -k 5 120 gdb -batch -nx -ex 'info threads' -ex 'thread apply all bt' "$exe" "$core" >"$out" 2>&1
}

backtrace_of_process() {
  local pid=$1 out=$2
  command -v gdb >/dev/null || return 0
  timeout -k 5 60 gdb -batch -nx -p "$pid" -ex 'info threads' -ex 'thread apply all bt' >"$out" 2>&1
}


# The stacks of a close whose main thread has slept WAITED_MS on end, taken before the game's own
# watch ends it (it does at 4 s of such a wait): the game is stopped meanwhile, so the watch's
# clock stands still, and the kernel's view of each thread comes first (gdb takes seconds to attach).
backtrace_of_waiting_close() {
  local pid=$1 out=$2 task
  kill -STOP "$pid" 2>/dev/null || return 0
  {
    echo "main thread asleep $WAITED_MS ms on end after the close signal; the log ends:"
    tail -3 "$3" 2>/dev/null
    for task in /proc/"$pid"/task/*; do
      echo "thread $(basename "$task") $(cat "$task/comm" 2>/dev/null) state $(cut -d' ' -f3 "$task/stat" 2>/dev/null) waits in $(cat "$task/wchan" 2>/dev/null)"
    done
  } >"$out"
  backtrace_of_process "$pid" "$out.gdb"
  cat "$out.gdb" >>"$out" 2>/dev/null
  rm -f "$out.gdb"
  kill -CONT "$pid" 2>/dev/null
}

SANITIZER_REPORT='ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:|WARNING: ThreadSanitizer'
sanitizer_report() { grep -qE "$SANITIZER_REPORT" "$1"; }

# The player files of the recipe: the profiles (QZ5.pro), the settings (QZ5.hst), both packed and
# signed, and the configuration (QZ5.cfg, text). A good copy of each is kept from the copy's plain
# starts; before a recipe start each is put back good, damaged or re-signed with hostile contents.
PLAYER_FILES=(QZ5.pro QZ5.hst QZ5.cfg)

# The data folder of a copy's version (where its lock lies), "" before its first start made it.
version_folder() {
  local lock
  lock=$(find "$1" -maxdepth 2 -name QZ5.lock -type f 2>/dev/null | head -1)
  [[ -n $lock ]] && dirname "$lock"
}

# The configuration is kept with a language chosen, as a player's is: without one the loader ends
# in the language choice and never reaches "Global initialization complete".
keep_good_files() {
  local dir=$1 folder file
  folder=$(version_folder "$dir/data")
  [[ -n $folder ]] || return 0
  mkdir -p "$dir/good"
  for file in "${PLAYER_FILES[@]}"; do
    [[ -f $dir/good/$file || ! -f $folder/$file ]] || cp "$folder/$file" "$dir/good/$file"
  done
  if [[ -f $dir/good/QZ5.cfg ]] && grep -q '^defaultLanguage=-1' "$dir/good/QZ5.cfg"; then
    sed -i 's/^defaultLanguage=-1.*/defaultLanguage=0/' "$dir/good/QZ5.cfg"
    cp "$dir/good/QZ5.cfg" "$folder/QZ5.cfg"
  fi
}

# A packed record with hostile contents under a valid signature: some of its 32-bit words become
# extremes, small numbers or noise, then the body is packed and signed again as the game does.
# Half the profile lists get players first, as a player's own list has: names in the first slots,
# one of them current, and careers, medals and flags of plausible size.
resign_record() {
  "$PYTHON" - "$1" "$2" "$3" <<'EOF_PY'
import hashlib, random, struct, sys, zlib
path, name, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
HEADER, DIGEST = 64, 48
data = open(path, 'rb').read()
try:
    raw = bytearray(zlib.decompress(data[HEADER + 4:]))
except zlib.error:
    sys.exit(0)
rng = random.Random(seed)
SLOTS, SLOT_SIZE, NAME_SIZE = 10, 8800, 16
if name.endswith('.pro') and len(raw) == 8 + SLOTS * SLOT_SIZE and rng.random() < 0.5:
    players = rng.randint(1, SLOTS)
    struct.pack_into('<i', raw, 4, rng.randrange(players))
    for slot in range(players):
        base = 8 + slot * SLOT_SIZE
        player = ('P%d' % slot + 'x' * rng.randrange(NAME_SIZE - 3)).encode()
        raw[base:base + len(player) + 1] = player + b'\0'
        for _ in range(rng.randint(0, 200)):
            at = base + NAME_SIZE + 4 * rng.randrange((SLOT_SIZE - NAME_SIZE) // 4)
            struct.pack_into('<I', raw, at, rng.choice([0, 1, 2, 3, rng.randrange(100), rng.randrange(100000)]))
for _ in range(rng.randint(1, 48)):
    at = rng.randrange(max(1, len(raw) - 3)) & ~3
    word = rng.choice([0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, rng.randrange(1 << 32), rng.randrange(256), 0])
    raw[at:at + 4] = struct.pack('<I', word)
key = 0
for c in (name + '3.72').encode():
    key = (key * 33 + (c - 256 if c > 127 else c)) & 0xFFFFFFFF
body = struct.pack('<I', len(raw)) + zlib.compress(bytes(raw))
header = bytearray(data[:HEADER])
header[DIGEST:HEADER] = hashlib.md5(struct.pack('<I', key) + body).digest()
open(path, 'wb').write(bytes(header) + body)
EOF_PY
}

# The configuration with hostile values: some keys get extremes, nonsense or long text.
hostile_config() {
  local path=$1 seed=$2
  "$PYTHON" - "$path" "$seed" <<'EOF_PY'
import random, sys
path, seed = sys.argv[1], int(sys.argv[2])
rng = random.Random(seed)
values = ['-1', '0', '2147483647', '-2147483648', '99999999999999999999', '1e308', 'nan', '-inf', '', 'x' * 5000, 'Yes']
lines = open(path, encoding='latin-1').read().split('\n')
for i, line in enumerate(lines):
    if '=' in line and rng.random() < 0.3:
        lines[i] = line.split('=', 1)[0] + '=' + rng.choice(values)
open(path, 'w', encoding='latin-1').write('\n'.join(lines))
EOF_PY
}

# Puts each player file back as a good copy, a damaged one (truncated, flipped bytes, oversized, a
# folder, a pipe) or, for most recipe starts, a re-signed one with hostile contents.
damage_player_files() {
  local dir=$1 folder file path kind
  folder=$(version_folder "$dir/data")
  [[ -n $folder ]] || return 0
  rm -rf "$folder"/*.bad
  for file in "${PLAYER_FILES[@]}"; do
    [[ -f $dir/good/$file ]] || continue
    path=$folder/$file
    rm -rf "$path"
    cp "$dir/good/$file" "$path"
    kind=$(( RANDOM % 10 ))
    case $kind in
      0) ;;  # good
      1) truncate -s $(( $(stat -c %s "$path") / 2 )) "$path" ;;
      2) printf '\377\001\376' | dd of="$path" bs=1 seek=$(( $(stat -c %s "$path") / 3 )) conv=notrunc status=none ;;
      3) head -c 3000000 /dev/zero >>"$path" ;;
      4) rm -f "$path"; mkdir -p "$path/inside" ;;
      5) rm -f "$path"; mkfifo "$path" ;;
      *) if [[ $file == QZ5.cfg ]]; then hostile_config "$path" "$RANDOM"; else resign_record "$path" "$file" "$RANDOM"; fi ;;
    esac
    echo "$file:$kind" >>"$dir/damage"
  done
}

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
  # -noreset: a server that resets when its last client leaves keeps the next start waiting.
  Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp -noreset >"$WORK/xvfb$number.log" 2>&1 &
  HELPERS+=($!)
  local tries
  for tries in $(seq 50); do
    [[ -e /tmp/.X11-unix/X$number ]] && return 0
    sleep 0.1
  done
  echo "soak.sh: Xvfb :$number did not come up (see $WORK/xvfb$number.log)" >&2
  return 1
}

# Ends the game for good: SIGKILL, then waits for it (bounded) and reaps it; its exit status.
end_for_good() {
  local pid=$1 deadline
  kill -KILL "$pid" 2>/dev/null
  deadline=$(( $(now_ms) + 10000 ))
  while is_running "$pid" && clock && (( NOW_MS < deadline )); do nap 0.05; done
  reap "$pid"
}

# The exit status of an ended game. A signal to the soak interrupts the wait: it waits again
# until the game is reaped.
reap() {
  local pid=$1 rc again
  wait "$pid"
  rc=$?
  while (( rc > 128 )) && [[ -n $(process_state "$pid") ]]; do
    wait "$pid"
    again=$?
    (( again == 127 )) && break  # reaped already
    rc=$again
  done
  return "$rc"
}

# Waits for the game to end after the close signal: CLOSE_VERDICT is "" once it ended, "hang" when
# it did not in time, with CLOSE_DETAIL. Time counts towards a hang only while the game could go on
# and does not: not while the soak holds it stopped for its stacks, nor while one of its threads
# is runnable (waiting for a processor under the load); a game that stays runnable has ten times as
# long. Once its log says "Done. Clean exit." or a sanitizer report has begun on standard error,
# what is left is the runtime's exit (the leak check, symbolizing the report): EXIT_TIMEOUT s more.
await_close() {
  local pid=$1 dir=$2 log=$3
  local asleep_ms=0 runnable_ms=0 last exit_deadline=-1 asleep_since=-1 waited=0
  local log_fd="" log_partial="" err_fd="" err_partial=""
  CLOSE_VERDICT="" CLOSE_DETAIL=""
  clock
  last=$NOW_MS
  while :; do
    # Ended only when seen so twice: one reading of the threads' states may fall on a moment of
    # their change and miss them all.
    if ! is_running "$pid"; then
      nap 0.05
      is_running "$pid" || break
    fi
    clock
    local gap=$(( NOW_MS - last ))
    last=$NOW_MS
    if (( exit_deadline < 0 )) && { scan_new log_fd log_partial "$log" 'Done\. Clean exit\.' ||
                                    scan_new err_fd err_partial "$dir/stderr" "$SANITIZER_REPORT"; }; then
      exit_deadline=$(( NOW_MS + EXIT_TIMEOUT * 1000 ))
    fi
    if (( exit_deadline >= 0 )); then
      if (( NOW_MS >= exit_deadline )); then
        CLOSE_DETAIL="not ended $EXIT_TIMEOUT s after its exit began"
        break
      fi
    elif any_runnable "$pid"; then
      runnable_ms=$(( runnable_ms + gap ))
    else
      asleep_ms=$(( asleep_ms + gap ))
    fi
    if (( exit_deadline < 0 && (asleep_ms >= HANG_TIMEOUT * 1000 || asleep_ms + runnable_ms >= 10 * HANG_TIMEOUT * 1000) )); then
      CLOSE_DETAIL="not ended after $(( asleep_ms / 1000 )) s asleep and $(( runnable_ms / 1000 )) s runnable"
      break
    fi
    read_state "/proc/$pid/task/$pid/stat"
    if [[ $STATE != [SD] ]]; then
      asleep_since=-1
    elif (( asleep_since < 0 )); then
      asleep_since=$NOW_MS
    elif (( !waited && NOW_MS - asleep_since >= WAITED_MS )); then
      waited=1
      backtrace_of_waiting_close "$pid" "$dir/close-backtrace.txt" "$log"
      clock
      last=$NOW_MS  # the time it was held stopped is not the game's
    fi
    nap 0.05
  done
  [[ -n $log_fd ]] && exec {log_fd}<&-
  [[ -n $err_fd ]] && exec {err_fd}<&-
  if is_running "$pid"; then CLOSE_VERDICT=hang; fi
}

# One start: returns after the game ended (or was killed) and its line is in the results. Every
# game started is signalled or ended here, and every wait is bounded.
one_start() {
  local n=$1 name=$2 start=$3 dir=$WORK/$1
  local exe=$dir/bin/$name log=$dir/bin/QZ5.log lock=$dir/data
  rm -f "$log" "$dir/stderr" "$dir/damage" "$dir"/bin/core*
  local pattern=plain
  # A copy's first start is plain: it makes the player files the recipe damages.
  (( start > n && RANDOM % 100 < RECIPE )) && pattern=recipe
  [[ $pattern == recipe ]] && damage_player_files "$dir"
  local early=$(( RANDOM % 100 < EARLY )) audio_dummy=$(( RANDOM % 2 ))
  local delay_ms=$(( RANDOM * 32768 + RANDOM ))
  local t0 pid ready_ms=-1 verdict=ok detail=""
  t0=$(now_ms)
  (
    trap - TERM INT HUP  # the game takes the close signals at their defaults
    cd "$dir/bin" || exit 127
    ulimit -c unlimited
    export U3_APP_DATA_PATH=$dir/data/
    # Half the starts on the system's own audio driver, as players start it (SDL's ALSA driver
    # keeps a device watch thread of the lowest priority), half on SDL's dummy driver.
    if (( audio_dummy )); then export SDL_AUDIODRIVER=dummy; else unset SDL_AUDIODRIVER; fi
    if [[ -n $DISPLAY_NUMBER ]]; then export DISPLAY=:$DISPLAY_NUMBER; else export SDL_VIDEODRIVER=offscreen; fi
    [[ $pattern == recipe ]] && export LP_NUM_THREADS=1
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$WORK/lsan.supp:print_suppressions=0}
    export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$WORK/tsan.supp:second_deadlock_stack=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    [[ -n $PRELOAD ]] && export LD_PRELOAD=$PRELOAD GLIBC_TUNABLES=$TUNABLES
    exec "./$name" </dev/null >/dev/null 2>"$dir/stderr"
  ) &
  pid=$!
  local deadline=$(( t0 + READY_TIMEOUT * 1000 ))
  if [[ $pattern == recipe ]]; then
    # About 1 s after the loader's end: the close meets the first screens and the display test (or
    # the language choice, where the damage took the configuration's language).
    if await_line "$pid" "$log" 'Global initialization complete|Multilanguage mode \(-1\)' "$deadline"; then
      ready_ms=$(( $(now_ms) - t0 ))
      stop_asked || sleep_ms $(( 800 + RANDOM % 401 ))
    elif is_running "$pid"; then
      verdict=notready
    fi
  elif (( early )); then
    # Somewhere in start-up, ready or not: at most 4 s after the start.
    sleep_ms $(( delay_ms % 4000 ))
  else
    if await_line "$pid" "$log" 'Entering game loop\.' "$deadline"; then
      ready_ms=$(( $(now_ms) - t0 ))
      stop_asked || sleep_ms $(( delay_ms % (AFTER * 1000 + 1) ))
    elif is_running "$pid"; then
      verdict=notready
    fi
  fi
  local term_ms=-1 ended=1 rc
  if is_running "$pid"; then
    term_ms=$(( $(now_ms) - t0 ))
    kill -TERM "$pid" 2>/dev/null
    rm -f "$dir/close-backtrace.txt"
    await_close "$pid" "$dir" "$log"
    if [[ $CLOSE_VERDICT == hang ]]; then
      ended=0
      verdict=hang
      detail=$CLOSE_DETAIL
      lock_is_held "$lock" && detail+="; lock held while hanging"
      backtrace_of_process "$pid" "$dir/hang-backtrace.txt"
      keep_first hang "$dir" "$dir/hang-backtrace.txt"
    fi
  fi
  # Whatever is left of it goes now; a game that ended is only reaped.
  if is_running "$pid"; then end_for_good "$pid"; else reap "$pid"; fi
  rc=$?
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
      # The sanitizer's own thread that stops the others for the leak check may fail (it cannot
      # run under ptrace, for one): then no check was made, and nothing is known of the game.
      grep -q 'LeakSanitizer has encountered a fatal error' "$dir/stderr" && detail+=" (the leak check itself failed)"
    fi
  fi
  [[ $pattern == recipe && -f $dir/damage ]] && detail="${detail:+$detail; }files $(tr '\n' ' ' <"$dir/damage")"
  if [[ $verdict != hang ]] && lock_is_held "$lock"; then
    keep_first lockheld "$dir"
    echo "$n $start lockheld $rc $ready_ms $term_ms $end_ms $pattern lock left held" >>"$RESULTS"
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
    stuck) keep_first stuck "$dir" "$dir/close-backtrace.txt" ;;
    sanitizer|exitcode|notready) keep_first "$verdict" "$dir" ;;
  esac
  # Standard error and log of every start that was not all right, up to a bound, beside the first reports.
  if [[ $verdict != ok ]] && (( $(ls "$REPORTS/each" 2>/dev/null | wc -l) < KEEP_EACH )); then
    mkdir -p "$REPORTS/each"
    cp "$dir/stderr" "$REPORTS/each/$verdict-$name-$start.stderr" 2>/dev/null
    cp "$dir/bin/QZ5.log" "$REPORTS/each/$verdict-$name-$start.log" 2>/dev/null
    cp "$dir/close-backtrace.txt" "$REPORTS/each/$verdict-$name-$start.stacks" 2>/dev/null
  fi
  rm -f "$dir"/bin/core*
  [[ $pattern == plain && $verdict == ok ]] && keep_good_files "$dir"
  echo "$n $start $verdict $rc $ready_ms $term_ms $end_ms $pattern $detail" >>"$RESULTS"
}

worker() {
  local n=$1 name=$PREFIX
  (( n > 1 )) && name=$PREFIX$n
  RANDOM=$(( n * 7919 + $$ % 10007 ))
  DISPLAY_NUMBER=${DISPLAY_LIST[n - 1]:-}
  # A close signal to the soak's process group (timeout, Ctrl-C) must not end a worker before the
  # game it started: the worker ignores it and stops by the file (no trap runs: bash 5.2 loses the
  # parse of a command substitution that a trap interrupts).
  trap '' TERM INT HUP
  exec {NAP_FD}<> <(:)  # a pipe nobody writes to: nap's read waits out its time-out
  local start=$n
  while ! stop_asked && (( start <= STARTS )); do
    (( MINUTES > 0 && $(date +%s) - BEGAN >= MINUTES * 60 )) && break
    one_start "$n" "$name" "$start"
    start=$(( start + COPIES ))
  done
}

summary() {
  local seconds=$(( $(date +%s) - BEGAN ))
  awk -v seconds="$seconds" -v copies="$COPIES" -v load="$LOAD" -v bin="$BIN" -v reports="$REPORTS" \
      -v allocator="${MALLOC_DEBUG_LIB:+$MALLOC_DEBUG_NAME}" -v driver="$STALL_DRIVER_NAME" '
    $3 != "lockheld" {
      starts++; kind[$3]++; pattern[$8]++
      if ($5 >= 0) { ready += $5; readies++ }
      if ($3 == "crash" || $3 == "sanitizer" || $3 == "hang" || $3 == "stuck") { faults++; patternFaults[$8]++ }
    }
    $3 == "lockheld" { kind["lockheld"]++ }
    $3 == "hang" && /lock held/ { heldhangs++ }
    END {
      printf "game:        %s\n", bin
      if (allocator != "") printf "allocator:   %s\n", allocator
      if (driver != "") printf "GL driver:   %s\n", driver
      printf "copies:      %d side by side, %d busy loops\n", copies, load
      printf "duration:    %d s (%.1f starts a minute)\n", seconds, seconds ? starts * 60 / seconds : 0
      printf "starts:      %d (ready after %.2f s on average)\n", starts, readies ? ready / readies / 1000 : 0
      printf "  recipe:    %d (%d faults)\n", pattern["recipe"], patternFaults["recipe"]
      printf "  plain:     %d (%d faults)\n", pattern["plain"], patternFaults["plain"]
      printf "faults:      %d\n", faults
      printf "  crashes:   %d\n", kind["crash"]
      printf "  sanitizer: %d\n", kind["sanitizer"]
      printf "  hangs:     %d (%d of them holding the lock)\n", kind["hang"], heldhangs
      printf "  stuck:     %d (ended by their own watch after SIGTERM)\n", kind["stuck"]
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
# Builtins only while a signal may come: bash 5.2 loses its parse of a command substitution that a
# trap interrupts, and the loop would end without stopping the copies.
trap ': >"$STOP_FILE"; STOPPING=1' INT TERM HUP
while (( !STOPPING )); do
  alive=0
  for pid in "${WORKERS[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
  (( alive )) || break
  sleep 10 &
  wait $!
  starts=0 notok=0
  while read -r _ _ verdict _; do
    [[ $verdict == lockheld ]] || starts=$(( starts + 1 ))
    [[ $verdict == ok ]] || notok=$(( notok + 1 ))
  done <"$RESULTS"
  read -r load _ </proc/loadavg
  printf '%(%T)T  %d starts, %d not ok, load %s\n' -1 "$starts" "$notok" "$load"
done
# Stopped early: each copy ends the start it is in (bounded by the hang time-out) and stops.
(( STOPPING )) && : >"$STOP_FILE"
for pid in "${WORKERS[@]}"; do
  while kill -0 "$pid" 2>/dev/null; do wait "$pid" 2>/dev/null; done
done
WORKERS=()
summary | tee "$SUMMARY"
! grep -qE ' (crash|sanitizer|hang|stuck) ' "$RESULTS"
