#!/usr/bin/env bash
# The game under GNOME's compositor, mutter, as a Wayland compositor with a virtual
# monitor and no screen, through Xwayland. Keys and pointer go in through mutter's own
# input: a remote-desktop session on its D-Bus (mutter_input.py), whose events mutter
# treats as a keyboard and a mouse of its own. mutter shows no screen that a test could
# read: the output is seen as Xwayland's X windows (the game's window, on black, where it
# stands). The runs and their checks: compositor_lib.sh.
#
# Usage: mutter_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/compositor_lib.sh"

CL_DESKTOP="mutter"
MUTTER_PID=""
INPUT_PID=""
PYTHON=/usr/bin/python3

cl_desktop_check() {
  command -v mutter >/dev/null || e2e_fail "the tool 'mutter' is missing (scripts/deps installs mutter)"
  command -v Xwayland >/dev/null || e2e_fail "the tool 'Xwayland' is missing (scripts/deps installs xwayland)"
  command -v dbus-run-session >/dev/null || e2e_fail "the tool 'dbus-run-session' is missing (scripts/deps installs dbus-daemon)"
  "$PYTHON" -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null ||
    e2e_fail "Debian's $PYTHON cannot import gi (scripts/deps installs python3-gi)"
  CL_DESKTOP="mutter $(mutter --version 2>/dev/null | awk '{ print $2; exit }')"
  mkdir -p "$E2E_DIR/mutter"
  # The program mutter starts once it runs: it tells the X display, its authority and the
  # session bus, and stays, since mutter ends with it.
  cat >"$E2E_DIR/mutter/report.sh" <<'EOF'
#!/bin/sh
printf '%s\n%s\n%s\n' "$DISPLAY" "${XAUTHORITY:-}" "$DBUS_SESSION_BUS_ADDRESS" >"$MUTTER_REPORT.part" &&
  mv "$MUTTER_REPORT.part" "$MUTTER_REPORT"
exec sleep 100000 # not a wait: stays until the test ends the desktop's process group
EOF
  chmod +x "$E2E_DIR/mutter/report.sh"
  # mutter starts Xwayland only where the folder of X sockets exists.
  if [[ ! -d /tmp/.X11-unix ]]; then
    mkdir -m 1777 /tmp/.X11-unix 2>/dev/null || e2e_fail "cannot make /tmp/.X11-unix, which mutter needs for Xwayland"
  fi
}

cl_desktop_start() {
  local w=$1 h=$2 out=$E2E_DIR/mutter-$CL_RUN.out runtime=$E2E_DIR/runtime-$CL_RUN report=$E2E_DIR/mutter-$CL_RUN.report
  mkdir -m 700 "$runtime" "$E2E_DIR/mutter-config-$CL_RUN"
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$E2E_DIR/mutter-config-$CL_RUN" \
    HOME="$E2E_DIR/home" MUTTER_REPORT="$report" setsid dbus-run-session -- \
    mutter --headless --wayland --virtual-monitor "${w}x$h" --wayland-display tessora-$$ \
    -- "$E2E_DIR/mutter/report.sh" >"$out" 2>&1 &
  MUTTER_PID=$!
  cl_wait_report "$MUTTER_PID" "$report" mutter "$out"
  export DISPLAY XAUTHORITY
  DISPLAY=$(sed -n 1p "$report")
  XAUTHORITY=$(sed -n 2p "$report")
  local bus
  bus=$(sed -n 3p "$report")
  [[ -n $DISPLAY && -n $bus ]] || e2e_fail "mutter's program did not see an X display and a session bus: $(cat "$report")"
  wl_wait 30 cl_x_answers || e2e_fail "Xwayland on $DISPLAY does not answer within 30 s (see $out)"
  local size
  size=$(xwininfo -root | awk '/^ +Width:/ { w = $2 } /^ +Height:/ { h = $2 } END { print w "x" h }')
  [[ $size == "${w}x$h" ]] || e2e_fail "Xwayland's screen is $size, not the monitor's ${w}x$h"
  # The input helper, in and out through FIFOs that every subshell of the test shares.
  rm -f "$E2E_DIR/input.in" "$E2E_DIR/input.out"
  mkfifo "$E2E_DIR/input.in" "$E2E_DIR/input.out"
  DBUS_SESSION_BUS_ADDRESS=$bus "$PYTHON" "$(dirname "${BASH_SOURCE[0]}")/mutter_input.py" \
    <"$E2E_DIR/input.in" >"$E2E_DIR/input.out" 2>"$E2E_DIR/input-$CL_RUN.err" &
  INPUT_PID=$!
  exec 7>"$E2E_DIR/input.in" 8<"$E2E_DIR/input.out"
  local ready=""
  read -r -t 20 ready <&8 || true
  [[ $ready == ready* ]] || e2e_fail "mutter's remote-desktop session did not start: [$ready] $(cat "$E2E_DIR/input-$CL_RUN.err")"
  e2e_log "mutter runs, process $MUTTER_PID; Xwayland is $DISPLAY (XAUTHORITY $XAUTHORITY); input: ${ready#ready }"
}

cl_desktop_stop() {
  if [[ -n $INPUT_PID ]]; then
    exec 7>&- 8<&-
    wait "$INPUT_PID" 2>/dev/null
    INPUT_PID=""
  fi
  cl_stop_group "$MUTTER_PID"
  MUTTER_PID=""
  return 0
}

# input COMMAND...: one command to the helper, which answers once it is done.
input() {
  local reply=""
  echo "$*" >&7
  read -r -t 10 reply <&8 || true
  [[ $reply == ok ]] || e2e_fail "mutter's input: '$*' answered [$reply]: $(tail -n 3 "$E2E_DIR/input-$CL_RUN.err")"
}

cl_hold() { input hold "$1" "$2"; }
# The session's pointer moves by relative motions, clamped at the monitor's edges: a
# motion far up and left puts it at (0, 0), from where a motion goes anywhere.
cl_pointer() {
  input motion $((-4 * CL_OUT_W)) $((-4 * CL_OUT_H))
  input motion "$1" "$2"
}
cl_click() {
  input button down
  input button up
}

cl_main "$@"
