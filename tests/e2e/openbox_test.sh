#!/usr/bin/env bash
# The game under a window manager on plain X: openbox on an Xvfb of the output's size.
# No compositor stands between the keys and the game here, so XTEST (xdotool) types as a
# keyboard would. The runs and their checks: compositor_lib.sh.
#
# Usage: openbox_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/compositor_lib.sh"

CL_DESKTOP="openbox"
OPENBOX_PID=""

cl_desktop_check() {
  command -v openbox >/dev/null || e2e_fail "the tool 'openbox' is missing (scripts/deps installs openbox)"
  CL_DESKTOP="openbox $(openbox --version 2>/dev/null | awk '{ print $2; exit }')"
}

openbox_announced() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

cl_desktop_start() {
  local w=$1 h=$2 out=$E2E_DIR/openbox-$CL_RUN.out ready status=0
  e2e_restart_xvfb "${w}x$h"
  HOME=$E2E_DIR/home setsid openbox --sm-disable >"$out" 2>&1 &
  OPENBOX_PID=$!
  # Announced on the root window within 10 s, or wm_ready.sh below says what is wrong.
  wl_wait -p "$OPENBOX_PID" 10 openbox_announced || status=$?
  ((status != 2)) || e2e_fail "openbox ended at its start: $(tail -n 5 "$out")"
  ready=$(bash "$(dirname "${BASH_SOURCE[0]}")/wm_ready.sh" 60 2>&1) || e2e_fail "openbox does not manage windows: $ready (see $out)"
  e2e_log "openbox runs on $DISPLAY, process $OPENBOX_PID; $ready"
}

cl_desktop_stop() {
  cl_stop_group "$OPENBOX_PID"
  OPENBOX_PID=""
  if [[ -n $E2E_XVFB_PID ]]; then
    kill "$E2E_XVFB_PID" 2>/dev/null
    wait "$E2E_XVFB_PID" 2>/dev/null
    E2E_XVFB_PID=""
  fi
  return 0
}

cl_hold() { xdotool keydown "$1" sleep "$(awk -v ms="$2" 'BEGIN { printf "%.3f", ms / 1000 }')" keyup "$1"; } # the rule is a time: a key held MS ms
cl_pointer() { xdotool mousemove "$1" "$2"; }
cl_click() { xdotool click 1; }
cl_grab_output() { xwd -root -silent | convert xwd:- -depth 8 "png24:$1"; }

cl_main "$@"
