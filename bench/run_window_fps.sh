#!/usr/bin/env bash
# Runs the window benchmark under an Xvfb of its own.
#   bench/run_window_fps.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
work=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
# Xvfb picks a free display and writes its number once it takes connections.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
display=
for _ in $(seq 300); do
  n=$(cat "$work/display" 2>/dev/null) || n=""  # made by the background shell, maybe not yet
  if [[ $n =~ ^[0-9]+$ ]] && DISPLAY=:$n xwininfo -root >/dev/null 2>&1; then display=:$n; break; fi
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[ -n "$display" ] || { echo "run_window_fps: Xvfb did not start" >&2; exit 1; }
cd "$work"
DISPLAY=$display "$build/bench/tessora_window_fps" 2>&1 | grep -v -E '^(ALSA|Xlib)'
