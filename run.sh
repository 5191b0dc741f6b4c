#!/usr/bin/env bash
# Builds the game (Release) with its data archive and starts it; extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ5_TESTS=OFF >/dev/null
cmake --build "$build"
cd "$build/bin"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./qz5 "$@"
elif command -v xvfb-run >/dev/null; then
  echo "No display: running under Xvfb."
  exec xvfb-run -a -s "-screen 0 1024x768x24" ./qz5 "$@"
else
  echo "No display: running with SDL's offscreen driver."
  SDL_VIDEODRIVER=offscreen exec ./qz5 "$@"
fi
