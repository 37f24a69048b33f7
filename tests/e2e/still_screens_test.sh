#!/usr/bin/env bash
# The display lost and found again on the screens that stand still (the main menu, the
# help page, the high scores, a paused game): the picture must be back, whole, within
# one frame of the game (a 60th of a second) of the moment the display is given back,
# as the screenshot taken before the loss shows it. A small X client (lose_display,
# built with the tests) takes the display away, gives it back and reads the screen
# every millisecond or so until the picture is back. Three losses each:
#
#   cover  another window over the whole screen, gone again: an Expose, which the
#          library answers from its own copy of the screen;
#   unmap  the game's window unmapped and mapped again: the same;
#   focus  the picture painted over with nothing to tell the game but the focus, which
#          leaves and comes back: the library calls the game's SWITCH_IN callback, and
#          only the game's copy of its frame mends the screen (as a display driver that
#          loses the screen's contents while another program has it needs).
#
# Usage: still_screens_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
lose=${TESSORA_LOSE_DISPLAY:-}
[[ -x $lose ]] || e2e_fail "TESSORA_LOSE_DISPLAY does not name the helper program"

bg=$E2E_REF/background.png
# One frame of the game: its screens are paced at 60 frames a second (src/play/timing.h).
# The picture is back within it when the first frame after the display's return shows
# it: that frame's copy and the X server's work on it take about a millisecond more
# (the conversion to the screen's depth, 1.2 MB through the server), allowed for here.
frame_ms=16.7
copy_ms=2
deadline_ms=$(awk -v f="$frame_ms" -v c="$copy_ms" 'BEGIN { print f + c }')

e2e_write_highs ALICE 5000 BO 4000 CHARLIE 3000 D 2000 EVE 1000

is_help() {
  local top title
  top=$(e2e_text_pixels "$1" "$bg" 25 280 546 1)
  title=$(e2e_text_pixels "$1" "$bg" 250 30 140 42)
  ((top > 500 && title > 200))
}

is_high_scores() {
  local title scores
  title=$(e2e_text_pixels "$1" "$bg" 180 30 300 42)
  scores=$(e2e_text_pixels "$1" "$bg" 305 150 100 240)
  ((title > 300 && scores > 300))
}

is_paused() {
  e2e_is_play_frame "$1" && (($(e2e_text_pixels "$1" "$E2E_REF/frame.png" 440 400 190 42) > 200))
}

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

# still_reference NAME: a screenshot of the screen once it stands still (two in a row
# alike), as the reference of the picture; its raw RGB pixels for the helper.
still_reference() {
  local name=$1 previous="" i
  for i in $(seq 50); do
    e2e_shot "$name-before"
    if [[ -n $previous ]] && (($(e2e_differing "$E2E_LAST_SHOT" 0 0 "$previous" 0 0 640 480 0) == 0)); then
      convert "$E2E_LAST_SHOT" -depth 8 "rgb:$E2E_DIR/$name.rgb"
      return 0
    fi
    previous=$E2E_LAST_SHOT
  done
  e2e_fail "the $name screen did not stand still ($E2E_LAST_SHOT)"
}

# lose_and_find NAME: each loss on the screen that shows now.
lose_and_find() {
  local name=$1 mode out lost back
  still_reference "$name"
  local win
  win=$(game_window)
  for mode in cover unmap focus; do
    e2e_check "$name, $mode: the picture back whole within one frame ($frame_ms ms, and $copy_ms ms for its copy)"
    out=$("$lose" "$mode" "$win" "$E2E_DIR/$name.rgb" 3000) || {
      e2e_shot "$name-$mode-after"
      e2e_fail "$name, $mode: ${out:-the helper failed} (screenshot $E2E_LAST_SHOT)"
    }
    read -r _ lost _ back <<<"$out"
    echo "$name $mode $lost $back" >>"$E2E_DIR/times.txt"
    awk -v b="$back" -v d="$deadline_ms" 'BEGIN { exit !(b <= d) }' ||
      e2e_fail "$name, $mode: the picture was back whole $back ms after the display, later than one frame and its copy ($deadline_ms ms)"
    e2e_ok "$name, $mode: gone $lost ms after the loss, back whole $back ms after the display"
    e2e_require_running "after the $mode loss on the $name screen"
  done
}

e2e_start_game
e2e_accept_dialog
e2e_wait_until "the main menu" 10 e2e_is_menu
lose_and_find menu

e2e_hold 2 100
e2e_wait_until "the help page" 10 is_help
lose_and_find help
e2e_hold Escape 100
e2e_wait_until "the main menu again" 10 e2e_is_menu

e2e_hold 3 100
e2e_wait_until "the high scores" 10 is_high_scores
lose_and_find high-scores
e2e_hold Escape 100
e2e_wait_until "the main menu again" 10 e2e_is_menu

e2e_hold 1 100
e2e_wait_until "the first frame of the game" 10 e2e_is_play_frame
e2e_hold p 100
e2e_wait_until "the paused game" 10 is_paused
lose_and_find paused

e2e_log "times (screen, loss, ms until gone, ms until back):"
sed 's/^/      /' "$E2E_DIR/times.txt"
kill -TERM "$E2E_GAME_PID"
e2e_wait_exit 10
