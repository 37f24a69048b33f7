#!/usr/bin/env bash
# The display lost and found again on the screens that stand still (the main menu, the
# help page, the high scores, a paused game, the game-over screen): the picture must be back, whole, within
# one frame of the game (a 60th of a second) of the moment the display is given back,
# as the screenshot taken before the loss shows it. A small X client (lose_display,
# built with the tests) takes the display away, gives it back and reads the screen
# every millisecond or so until the picture is back. On an X screen without a window
# manager, full screen ("Autodetect"), three losses on each:
#
#   cover  another window over the whole screen, gone again: an Expose, which the
#          library answers from its own copy of the screen;
#   unmap  the game's window unmapped and mapped again: the same;
#   focus  the picture painted over with nothing to tell the game but the focus, which
#          leaves and comes back: the library calls the game's SWITCH_IN callback, and
#          only the game's copy of its frame mends the screen (as a display driver that
#          loses the screen's contents while another program has it needs).
#
# and under openbox, in the window manager's full-screen state, the covering window and:
#
#   iconify the window minimised and activated again, as from a task bar: the window
#          manager maps it (the moment timed) and gives it the focus.
#
# Usage: still_screens_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
lose=${TESSORA_LOSE_DISPLAY:-}
[[ -x $lose ]] || e2e_fail "TESSORA_LOSE_DISPLAY does not name the helper program"

bg=$E2E_REF/background.png
# One frame of the game: its screens are paced at 60 frames a second (src/play/timing.h).
# The picture is back within it when the first frame after the display's return shows
# it. Allowed for beyond the frame: that frame's copy and the X server's work on it
# (the conversion to the screen's depth, 1.2 MB through the server: about a
# millisecond) and the lateness of the frame timer's tick on two busy cores (seen up
# to 2 ms): 4 ms in all. A picture left to the copy the game makes once a second
# anyway comes back some 1000 ms late; one left to the library's 10 ms background
# thread, up to about 30 ms late.
frame_ms=16.7
copy_ms=4
deadline_ms=$(awk -v f="$frame_ms" -v c="$copy_ms" 'BEGIN { print f + c }')

e2e_write_highs ALICE 5000 BO 4000 CHARLIE 3000 D 2000 EVE 1000

is_paused() {
  e2e_is_play_frame "$1" && (($(e2e_text_pixels "$1" "$E2E_REF/frame.png" 440 400 190 42) > 200))
}

not_paused() { e2e_is_play_frame "$1" && ! is_paused "$1"; }

# The game's 640x480 window (the dialog's window is gone by then).
game_window() {
  local win
  for win in $(xdotool search --onlyvisible --name '^tessora$' 2>/dev/null); do
    if xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { exit !(w == 640 && h == 480) }'; then
      echo "$win"
      return 0
    fi
  done
  e2e_fail "no visible 640x480 window titled tessora"
}

# Under a window manager the dialog stands where the window manager put it: Return
# there, as e2e_accept_dialog does at the top left.
dialog_at() {
  (($(e2e_count_colour "$1" "$dialog_x" "$dialog_y" 320 200 255 255 255 0) > 10000))
}
accept_managed_dialog() {
  local win
  win=$(e2e_dialog_window)
  xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
  read -r dialog_x dialog_y < <(xwininfo -id "$win" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }')
  e2e_wait_until "the dialog drawn at ($dialog_x, $dialog_y)" 15 dialog_at
  for _ in 1 2 3; do
    e2e_hold Return 60
    if e2e_wait_quietly 8 e2e_is_menu; then
      e2e_ok "Return accepted the dialog: the menu is up ($E2E_LAST_SHOT)"
      return 0
    fi
    e2e_require_running "after Return in the dialog"
    xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win" || true
  done
  e2e_fail "the dialog did not close after three presses of Return; last screenshot $E2E_LAST_SHOT"
}

# still_reference NAME: a screenshot of the screen once it stands still (two in a row
# alike), as the reference of the picture; its raw RGB pixels for the helper.
still_reference() {
  local name=$1 previous=""
  for _ in $(seq 50); do
    e2e_shot "$name-before"
    if [[ -n $previous ]] && (($(e2e_differing "$E2E_LAST_SHOT" 0 0 "$previous" 0 0 640 480 0) == 0)); then
      convert "$E2E_LAST_SHOT" -depth 8 "rgb:$E2E_DIR/$name.rgb"
      return 0
    fi
    previous=$E2E_LAST_SHOT
  done
  e2e_fail "the $name screen did not stand still ($E2E_LAST_SHOT)"
}

# lose_and_find NAME MODE...: each loss on the screen that shows now.
lose_and_find() {
  local name=$1 mode out lost back
  shift
  still_reference "$name"
  local win
  win=$(game_window)
  for mode in "$@"; do
    e2e_check "$ROUND, $name, $mode: the picture back whole within one frame ($frame_ms ms, and $copy_ms ms for its copy and the timer)"
    out=$("$lose" "$mode" "$win" "$E2E_DIR/$name.rgb" 3000) || {
      e2e_shot "$name-$mode-after"
      e2e_fail "$ROUND, $name, $mode: ${out:-the helper failed} (screenshot $E2E_LAST_SHOT)"
    }
    read -r _ lost _ back <<<"$out"
    echo "$ROUND $name $mode $lost $back" >>"$E2E_DIR/times.txt"
    awk -v b="$back" -v d="$deadline_ms" 'BEGIN { exit !(b <= d) }' ||
      e2e_fail "$ROUND, $name, $mode: the picture was back whole $back ms after the display, later than one frame and the $copy_ms ms allowed beyond it ($deadline_ms ms)"
    e2e_ok "$name, $mode: gone $lost ms after the loss, back whole $back ms after the display"
    e2e_require_running "after the $mode loss on the $name screen"
  done
}

# still_screens MODE...: from the main menu, each still screen in turn, each loss on it;
# then back in the menu the game ends by SIGTERM, with status 0.
still_screens() {
  e2e_wait_until "the main menu" 10 e2e_is_menu
  lose_and_find menu "$@"

  e2e_hold 2 100
  e2e_wait_until "the help page" 10 e2e_is_help
  lose_and_find help "$@"
  e2e_hold Escape 100
  e2e_wait_until "the main menu again" 10 e2e_is_menu

  e2e_hold 3 100
  e2e_wait_until "the high scores" 10 e2e_is_high_scores
  lose_and_find high-scores "$@"
  e2e_hold Escape 100
  e2e_wait_until "the main menu again" 10 e2e_is_menu

  e2e_hold 1 100
  e2e_wait_until "the first frame of the game" 10 e2e_is_play_frame
  e2e_hold p 100
  e2e_wait_until "the paused game" 10 is_paused
  lose_and_find paused "$@"

  # P goes on with the game, Esc ends it: its score 0 is not among the five best.
  e2e_hold p 100
  e2e_wait_until "the game going on" 10 not_paused
  e2e_hold Escape 100
  e2e_wait_until "the game-over screen" 15 e2e_is_game_over
  lose_and_find game-over "$@"
  e2e_hold n 100
  e2e_wait_until "the main menu again" 10 e2e_is_menu

  kill -TERM "$E2E_GAME_PID"
  e2e_wait_exit 10
}

# ------------------------------------------------ 1. no window manager, full screen
ROUND=bare-X
e2e_log "--- $ROUND: \"Autodetect\", the full-screen window"
e2e_start_game
e2e_accept_dialog
still_screens cover unmap focus

# ------------------------------------------ 2. openbox, the managed full-screen window
ROUND=openbox
command -v openbox >/dev/null || e2e_fail "the tool 'openbox' is missing (scripts/deps installs openbox)"
e2e_log "--- $ROUND: \"Autodetect\", the window in the window manager's full-screen state"
e2e_restart_xvfb 640x480
# openbox ends with the X server, on every path; here it is stopped before the end.
e2e_start_openbox
wm_pid=$E2E_WM_PID
e2e_start_game
accept_managed_dialog
still_screens cover iconify
kill "$wm_pid"
wait "$wm_pid" 2>/dev/null || true

e2e_log "times (round, screen, loss, ms until gone, ms until back):"
sed 's/^/      /' "$E2E_DIR/times.txt"
