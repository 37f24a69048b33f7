#!/usr/bin/env bash
# Runs the window benchmark under an Xvfb of its own.
#   bench/run_window_fps.sh [BUILD_DIR]
set -euo pipefail
build=${1:-$(dirname "$0")/../build}
display=
for n in $(seq 200 260); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=:$n; break; fi
done
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
cd "$work"
DISPLAY=$display "$build/bench/tessora_window_fps" 2>&1 | grep -v -E '^(ALSA|Xlib)'
