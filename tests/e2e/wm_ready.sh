#!/usr/bin/env bash
# Waits until the window manager on DISPLAY frames a window, as the game's will be.
#   wm_ready.sh [SECONDS]      (default 90)
# A window manager announces itself on the root window before it manages windows, and
# openbox on a new machine (seen in a fresh Debian 12 root) never frames the first window
# mapped after its very first start: that window stays unmapped for good, while the next
# ones are framed at once. So short-lived probe windows are mapped, one after the other,
# until one is framed. Prints which probe it was and when; fails after SECONDS.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"   # its poll, e2e_wait_for_quietly
limit_ms=$((${1:-90} * 1000))
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# probe_framed N: whether probe window N is mapped and framed.
probe_framed() {
  local win
  win=$(xdotool search --onlyvisible --classname "^wm-probe-$1\$" 2>/dev/null | head -n 1) || true
  [[ -n $win ]] && xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}
start=$(now_ms)
probes=0
while (($(now_ms) - start < limit_ms)); do
  probes=$((probes + 1))
  xmessage -name "wm-probe-$probes" "probe" >/dev/null 2>&1 &
  pid=$!
  framed=0
  if e2e_wait_for_quietly 3 probe_framed "$probes"; then framed=1; fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if ((framed)); then
    echo "the window manager framed probe window $probes after $(($(now_ms) - start)) ms"
    exit 0
  fi
done
echo "the window manager framed none of $probes probe windows within $((limit_ms / 1000)) s" >&2
exit 1
