#!/usr/bin/env bash
# The game under weston, the Wayland reference compositor, through Xwayland: weston's X11
# backend shows its output as a window on an outer Xvfb and takes that server's keyboard
# and mouse as its own, so keys and clicks sent there (XTEST on the outer server) reach
# the game the way a player's do. The runs and their checks: compositor_lib.sh.
#
# Usage: weston_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/compositor_lib.sh"

CL_DESKTOP="weston"
WESTON_PID=""
OUTER=""

cl_desktop_check() {
  command -v weston >/dev/null || e2e_fail "the tool 'weston' is missing (scripts/deps installs weston)"
  command -v Xwayland >/dev/null || e2e_fail "the tool 'Xwayland' is missing (scripts/deps installs xwayland)"
  CL_DESKTOP="weston $(weston --version 2>&1 | awk '{ print $2; exit }')"
}

# weston_offers_x LOG: whether weston has logged the X display of its Xwayland; sets
# WESTON_X to it.
weston_offers_x() {
  WESTON_X=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$1" 2>/dev/null | head -n 1) || WESTON_X=""
  [[ -n $WESTON_X ]]
}

cl_desktop_start() {
  local w=$1 h=$2 log=$E2E_DIR/weston-$CL_RUN.log runtime=$E2E_DIR/runtime-$CL_RUN status=0
  e2e_restart_xvfb "${w}x$h"
  OUTER=$DISPLAY
  mkdir -m 700 "$runtime"
  # The pixman renderer needs no GPU; no idle blanking; no weston.ini of the user's; the
  # log tells what its window manager did with the X windows.
  XDG_RUNTIME_DIR=$runtime setsid weston --backend=x11-backend.so --use-pixman --width="$w" --height="$h" \
    --xwayland --socket=tessora-$$ --idle-time=0 --no-config --log="$log" --logger-scopes=log,xwm-wm-x11 \
    >"$E2E_DIR/weston-$CL_RUN.out" 2>&1 &
  WESTON_PID=$!
  WESTON_X=""
  wl_wait -p "$WESTON_PID" 30 weston_offers_x "$log" || status=$?
  ((status != 2)) || e2e_fail "weston ended at its start: $(tail -n 5 "$log" "$E2E_DIR/weston-$CL_RUN.out" 2>/dev/null)"
  ((status == 0)) || e2e_fail "weston did not offer an X display within 30 s (see $log)"
  # Xwayland starts with its first client.
  export DISPLAY=$WESTON_X
  wl_wait 30 cl_x_answers || e2e_fail "Xwayland on $DISPLAY did not answer within 30 s (see $log)"
  # Its output: weston's window on the outer server, covering it.
  DISPLAY=$OUTER xwininfo -root -children | grep -q " ${w}x$h+0+0 " ||
    e2e_fail "weston's window does not cover the outer screen: $(DISPLAY=$OUTER xwininfo -root -children)"
  e2e_log "weston runs on the outer display $OUTER, process $WESTON_PID; Xwayland is $DISPLAY"
}

cl_desktop_stop() {
  cl_stop_group "$WESTON_PID"
  WESTON_PID=""
  if [[ -n $E2E_XVFB_PID ]]; then
    kill "$E2E_XVFB_PID" 2>/dev/null
    wait "$E2E_XVFB_PID" 2>/dev/null
    E2E_XVFB_PID=""
  fi
  return 0
}

# Its window manager's view of the X windows' places, in this run.
cl_desktop_log() {
  echo "weston's window manager, run $CL_RUN:"
  grep -E 'XCB_(MAP_REQUEST|UNMAP_NOTIFY|CONFIGURE_REQUEST|CONFIGURE_NOTIFY|REPARENT_NOTIFY)' "$E2E_DIR/weston-$CL_RUN.log" | tail -n 40
}

cl_hold() { DISPLAY=$OUTER xdotool keydown "$1" sleep "$(awk -v ms="$2" 'BEGIN { printf "%.3f", ms / 1000 }')" keyup "$1"; } # the rule is a time: a key held MS ms
# weston moves its pointer by the motions of the outer pointer, clamped at its output's
# edges (its own pointer starts at (0, 0), the outer one in the middle): moved to the
# bottom-right corner, then the top-left one, both stand at (0, 0), and from there on
# at the same place.
cl_pointer() {
  DISPLAY=$OUTER xdotool mousemove 0 0 mousemove $((CL_OUT_W - 1)) $((CL_OUT_H - 1)) mousemove 0 0 mousemove "$1" "$2"
}
cl_click() { DISPLAY=$OUTER xdotool click 1; }
cl_grab_output() { DISPLAY=$OUTER xwd -root -silent | convert xwd:- -depth 8 "png24:$1"; }

cl_main "$@"
