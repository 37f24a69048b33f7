#!/usr/bin/env bash
# The game under KWin (KDE's compositor) as a Wayland compositor, through Xwayland:
# kwin_wayland's X11 windowed backend shows its output as a window on an outer Xvfb and
# takes that server's keyboard and mouse as its own, so keys and clicks sent there (XTEST
# on the outer server) reach the game the way a player's do. The runs and their checks:
# compositor_lib.sh.
#
# Debian's kwin_wayland carries a file capability (cap_sys_resource) that a restricted
# machine may refuse to execute ("Operation not permitted"); a plain copy of it, in the
# test's folder, runs without it.
#
# Usage: kwin_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/compositor_lib.sh"

CL_DESKTOP="kwin_wayland"
KWIN_PID=""
OUTER=""

cl_desktop_check() {
  local kwin
  kwin=$(command -v kwin_wayland) || e2e_fail "the tool 'kwin_wayland' is missing (scripts/deps installs kwin-wayland)"
  command -v Xwayland >/dev/null || e2e_fail "the tool 'Xwayland' is missing (scripts/deps installs xwayland)"
  command -v dbus-run-session >/dev/null || e2e_fail "the tool 'dbus-run-session' is missing (scripts/deps installs dbus-daemon)"
  mkdir -p "$E2E_DIR/kwin"
  cp "$kwin" "$E2E_DIR/kwin/kwin_wayland"
  KWIN=$E2E_DIR/kwin/kwin_wayland
  CL_DESKTOP="kwin_wayland $("$KWIN" --version 2>/dev/null | awk '{ print $NF; exit }')"
  # The program KWin starts once Wayland and Xwayland are up (each argument is a program
  # of its own: the file comes in the environment): it tells their display and stays,
  # since KWin may end with it.
  cat >"$E2E_DIR/kwin/report.sh" <<'EOF'
#!/bin/sh
printf '%s\n%s\n' "$DISPLAY" "${XAUTHORITY:-}" >"$KWIN_REPORT.part" && mv "$KWIN_REPORT.part" "$KWIN_REPORT"
exec sleep 100000 # not a wait: stays until the test ends the desktop's process group
EOF
  chmod +x "$E2E_DIR/kwin/report.sh"
}

cl_desktop_start() {
  local w=$1 h=$2 out=$E2E_DIR/kwin-$CL_RUN.out runtime=$E2E_DIR/runtime-$CL_RUN report=$E2E_DIR/kwin-$CL_RUN.display
  e2e_restart_xvfb "${w}x$h"
  OUTER=$DISPLAY
  mkdir -m 700 "$runtime" "$E2E_DIR/kwin-config-$CL_RUN"
  # Its own session bus, runtime folder and configuration; no screen locker, no global
  # shortcuts.
  env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$E2E_DIR/kwin-config-$CL_RUN" \
    HOME="$E2E_DIR/home" KWIN_REPORT="$report" setsid dbus-run-session -- "$KWIN" --x11-display "$OUTER" --width "$w" --height "$h" \
    --socket tessora-$$ --xwayland --no-lockscreen --no-global-shortcuts \
    "$E2E_DIR/kwin/report.sh" >"$out" 2>&1 &
  KWIN_PID=$!
  cl_wait_report "$KWIN_PID" "$report" kwin_wayland "$out"
  export DISPLAY
  DISPLAY=$(sed -n 1p "$report")
  local auth
  auth=$(sed -n 2p "$report")
  if [[ -n $auth ]]; then export XAUTHORITY=$auth; else unset XAUTHORITY; fi
  xwininfo -root >/dev/null 2>&1 || e2e_fail "Xwayland on $DISPLAY does not answer (see $out)"
  DISPLAY=$OUTER xwininfo -root -children | grep -q " ${w}x$h+0+0 " ||
    e2e_fail "kwin's window does not cover the outer screen: $(DISPLAY=$OUTER xwininfo -root -children)"
  e2e_log "kwin_wayland runs on the outer display $OUTER, process $KWIN_PID; Xwayland is $DISPLAY${XAUTHORITY:+ (XAUTHORITY $XAUTHORITY)}"
}

cl_desktop_stop() {
  cl_stop_group "$KWIN_PID"
  KWIN_PID=""
  if [[ -n $E2E_XVFB_PID ]]; then
    kill "$E2E_XVFB_PID" 2>/dev/null
    wait "$E2E_XVFB_PID" 2>/dev/null
    E2E_XVFB_PID=""
  fi
  return 0
}

cl_hold() { DISPLAY=$OUTER xdotool keydown "$1" sleep "$(awk -v ms="$2" 'BEGIN { printf "%.3f", ms / 1000 }')" keyup "$1"; } # the rule is a time: a key held MS ms
cl_pointer() { DISPLAY=$OUTER xdotool mousemove "$1" "$2"; }
cl_click() { DISPLAY=$OUTER xdotool click 1; }
cl_grab_output() { DISPLAY=$OUTER xwd -root -silent | convert xwd:- -depth 8 "png24:$1"; }

cl_main "$@"
