#!/usr/bin/env bash
# The graphics-mode dialog on a desktop of ordinary size and on a 3840x2160 one, and a
# driver that cannot work here.
#   1. A 640x480 screen: the dialog is the library's 320x200 window. DGA 2.0 (Xvfb has
#      no DGA) brings an alert that says why; Return on it leads back to the dialog as
#      it first was, and Return there (Autodetect) starts the game.
#   2. A 3840x2160 screen, whose windows are shown at 3 times their size: the dialog is
#      a 960x600 window in the middle of the screen, each of its pixels a 3x3 square of
#      what the 320x200 dialog shows, and the pointer is the library's arrow at 3 times
#      its size. A click on "Auto windowed" selects it, keys pick DGA 2.0, the alert is
#      the 320x200 one enlarged, a click on its OK leads back to the dialog, and Return
#      on Autodetect starts the game in full screen, its picture 4 times enlarged.
#   3. The same screen where the X server draws no pointer of the program's own picture
#      (Xcursor told to use core cursors only): the dialog is the 320x200 one, in the
#      middle of the screen, and Esc ends the program.
# Every step waits for the picture it expects (or fails after a deadline).
#
# Usage: dialog_scale_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_init "$@"
CURSOR_IMAGE=${TESSORA_CURSOR_IMAGE:-}
[[ -x $CURSOR_IMAGE ]] || e2e_fail "the helper cursor_image is not built (TESSORA_CURSOR_IMAGE='$CURSOR_IMAGE')"

# window_shot WINDOW FILE: a screenshot of one window.
window_shot() { xwd -id "$1" -silent | convert xwd:- -depth 8 "png24:$2"; }

# differing_pixels A B: pixels in which two pictures of the same size differ (beyond the
# rounding of 16-bit colour); the size of A when they are not the same size.
differing_pixels() {
  if [[ $(identify -format '%wx%h' "$1") != $(identify -format '%wx%h' "$2") ]]; then
    identify -format '%[fx:w*h]' "$1"
    return
  fi
  # compare's status is 1 when the pictures differ: its count is what is wanted.
  { compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 || true; } | awk '{ print int($1) }'
}

same_as() { (($(differing_pixels "$1" "$2") == 0)); }
differs_from() { ! same_as "$1" "$2"; }

# wait_window WHAT SECONDS WINDOW PREDICATE ARGS...: screenshots of the window until
# PREDICATE ARGS... SHOT holds; SHOT is then the screenshot that passed.
wait_window() {
  local what=$1 seconds=$2 win=$3
  shift 3
  E2E_SHOT_NO=$((E2E_SHOT_NO + 1))
  SHOT=$(printf '%s/%02d-%s.png' "$E2E_SHOTS" "$E2E_SHOT_NO" "${what// /-}")
  e2e_wait_for_quietly "$seconds" window_shows "$what" "$win" "$@" ||
    e2e_fail "timed out after $seconds s waiting for $what; last screenshot $SHOT"
}

# window_shows WHAT WINDOW PREDICATE ARGS...: a screenshot of the window into SHOT, on
# which the predicate holds; fails the test once the game has ended.
window_shows() {
  local what=$1 win=$2
  shift 2
  window_shot "$win" "$SHOT" 2>/dev/null && "$@" "$SHOT" && return 0
  e2e_require_running "waiting for $what"
  return 1
}

# The dialog's window: its size and its place on the screen.
window_box() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }'
}

# An alert of the dialog's mode, at the factor K: a box smaller than the dialog, in the
# middle: nothing above it where the dialog's box begins (y 21), white in it, and three
# lines of black text at its top (the title and a reason of two lines).
is_alert() {
  local k=$1 shot=$2 line y black
  (($(e2e_count_colour "$shot" 0 $((25 * k)) $((320 * k)) $((40 * k)) 0 0 0) == 320 * 40 * k * k)) || return 1
  (($(e2e_count_colour "$shot" $((20 * k)) $((72 * k)) $((280 * k)) $((56 * k)) 255 255 255) > 280 * 40 * k * k)) ||
    return 1
  for line in 0 1 2; do
    y=$(((77 + 8 * line) * k))
    black=$(e2e_count_colour "$shot" $((20 * k)) "$y" $((280 * k)) $((8 * k)) 0 0 0)
    ((black > 40 * k * k)) || return 1
  done
}

# key_in WINDOW KEY: one key for the dialog, held as a player holds it.
key_in() { e2e_hold "$2" 60; }

# click_at WINDOW X Y: the pointer to (X, Y) of the window, a press and a release there.
click_at() {
  local x y
  read -r x y <<<"$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')"
  xdotool mousemove --sync $((x + $2)) $((y + $3)) mousedown 1 sleep 0.1 mouseup 1 # held 0.1 s: the dialog polls mouse_b
}

# The menu on the screen, its 640x480 picture enlarged K times from (X, Y).
menu_at() {
  local k=$1 x=$2 y=$3 file=$E2E_SHOTS/menu-picture.png
  xwd -root -silent | convert xwd:- -crop "$((640 * k))x$((480 * k))+$x+$y" +repage -sample "640x480!" \
    -depth 8 "png24:$file"
  E2E_LAST_SHOT=$file
  e2e_is_menu "$file"
}

wait_menu() {
  local what=$1 k=$2 x=$3 y=$4
  e2e_wait_for_quietly 20 menu_or_end "$what" "$k" "$x" "$y" ||
    e2e_fail "no menu within 20 s ($what); last picture $E2E_LAST_SHOT"
  e2e_ok "$what: the menu is drawn"
}

# menu_or_end WHAT K X Y: the menu is drawn; fails the test once the game has ended.
menu_or_end() {
  menu_at "$2" "$3" "$4" && return 0
  e2e_require_running "waiting for $1"
  return 1
}

quit_game() {
  e2e_hold 4 100
  e2e_wait_exit 10
}

REF=$E2E_DIR/dialog-ref
mkdir -p "$REF"

# --------------------------------------------------- 1. 640x480: the dialog as it was
e2e_log "--- a 640x480 screen: the 320x200 dialog"
e2e_start_game
win=$(e2e_dialog_window)
e2e_check "the dialog is the 320x200 window"
box=$(window_box "$win")
[[ $box == 320x200+* ]] || e2e_fail "the dialog's window is $box, not 320x200"
e2e_ok "window $win, $box"
xdotool windowfocus --sync "$win"
wait_window "the dialog drawn" 15 "$win" e2e_is_dialog
cp "$SHOT" "$REF/dialog.png"
key_in "$win" Down
wait_window "Auto fullscreen selected" 5 "$win" differs_from "$REF/dialog.png"
cp "$SHOT" "$REF/full.png"
key_in "$win" Down
wait_window "Auto windowed selected" 5 "$win" differs_from "$REF/full.png"
cp "$SHOT" "$REF/windowed.png"
e2e_ok "the dialog, and Down, Down: references of the 320x200 dialog taken"

e2e_check "DGA 2.0, which Xvfb cannot give: an alert says why, in the dialog's window"
for key in Down Down Down Down Return; do key_in "$win" "$key"; done
wait_window "the alert at 1x" 10 "$win" is_alert 1
cp "$SHOT" "$REF/alert.png"
box=$(window_box "$win")
[[ $box == 320x200+* ]] || e2e_fail "the alert's window is $box, not 320x200"
e2e_ok "an alert of three lines in the 320x200 window ($SHOT)"

e2e_check "Return on the alert: the dialog again, at Autodetect; Return there starts the game"
xdotool windowfocus --sync "$win"
key_in "$win" Return
wait_window "the dialog again" 10 "$win" same_as "$REF/dialog.png"
e2e_ok "the dialog as it first was ($SHOT)"
key_in "$win" Return
e2e_wait_until "the game's screen" 15 e2e_is_game_screen
wait_menu "Autodetect after the alert" 1 0 0
quit_game

# ------------------------------------------ 2. 3840x2160: the dialog enlarged 3 times
e2e_log "--- a 3840x2160 screen: the dialog at 3 times its size"
e2e_restart_xvfb 3840x2160
e2e_start_game
win=$(e2e_dialog_window)
e2e_check "the dialog is a 960x600 window in the middle of the screen"
box=$(window_box "$win")
[[ $box == 960x600+1440+780 ]] || e2e_fail "the dialog's window is $box, not 960x600+1440+780"
e2e_ok "window $win, $box"
for name in dialog windowed alert; do convert "$REF/$name.png" -sample 300% "$REF/$name-x3.png"; done
xdotool windowfocus --sync "$win"
wait_window "the dialog drawn at 3x" 15 "$win" same_as "$REF/dialog-x3.png"
e2e_ok "each pixel of the 320x200 dialog is a 3x3 square ($SHOT)"

e2e_check "the pointer over the dialog is the library's arrow (16x16, hot spot 1,1) at 3 times its size"
# Into the window, away from where the pointer starts (--sync waits for a move).
xdotool mousemove --sync 1490 830
read -r cw ch cx cy blocks <<<"$("$CURSOR_IMAGE" 3)"
[[ "$cw $ch $cx $cy $blocks" == "48 48 4 4 1" ]] ||
  e2e_fail "the pointer is ${cw}x${ch} with its hot spot at ($cx, $cy), squares of 3: $blocks (expected 48x48, (4, 4), 1)"
e2e_ok "a 48x48 pointer of 3x3 squares, hot spot (4, 4)"

e2e_check "a click on \"Auto windowed\" (at 80, 70 of the 320x200 dialog) selects it"
click_at "$win" 241 211
wait_window "Auto windowed selected by the pointer" 5 "$win" same_as "$REF/windowed-x3.png"
e2e_ok "the dialog shows Auto windowed selected, as Down, Down did at 1x ($SHOT)"

e2e_check "keys pick DGA 2.0: the alert at 3x"
for key in Down Down Down Down Return; do key_in "$win" "$key"; done
wait_window "the alert at 3x" 10 "$win" same_as "$REF/alert-x3.png"
box=$(window_box "$win")
[[ $box == 960x600+1440+780 ]] || e2e_fail "the alert's window is $box, not 960x600+1440+780"
e2e_ok "the 320x200 alert enlarged, in the 960x600 window ($SHOT)"

e2e_check "a click on the alert's OK (at 160, 115 of the 320x200 alert) leads back to the dialog"
click_at "$win" 481 346
wait_window "the dialog again at 3x" 10 "$win" same_as "$REF/dialog-x3.png"
e2e_ok "the dialog again, at Autodetect ($SHOT)"

e2e_check "Return on Autodetect: the game in full screen, its picture 4 times enlarged"
xdotool windowfocus --sync "$win"
key_in "$win" Return
wait_menu "Autodetect at 3840x2160" 4 640 120
quit_game

# ------------------------- 3. no pointer of the library's arrow: the 320x200 dialog
e2e_log "--- the same screen, Xcursor limited to core cursors: the dialog at 320x200"
# The pointer out of the way: the library draws its own arrow into this dialog.
xdotool mousemove --sync 10 10
e2e_start_command "$E2E_WORK" env HOME="$E2E_DIR/home" ALSA_CONFIG_PATH="$E2E_DIR/asound.conf" XCURSOR_CORE=1 "$E2E_BIN"
win=$(e2e_dialog_window)
e2e_check "the 320x200 dialog in the middle of the screen"
box=$(window_box "$win")
[[ $box == 320x200+1760+980 ]] || e2e_fail "the dialog's window is $box, not 320x200+1760+980"
xdotool windowfocus --sync "$win"
wait_window "the 320x200 dialog" 15 "$win" same_as "$REF/dialog.png"
e2e_ok "window $win, $box, drawn as on the 640x480 screen ($SHOT)"
e2e_check "Esc ends the program"
key_in "$win" Escape
e2e_wait_exit 10
