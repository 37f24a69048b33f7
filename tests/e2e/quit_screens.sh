# shellcheck shell=bash
# Shared by the tests that end the program from outside (the close button, signals):
# the way to each screen from a fresh start, and the checks of a clean end. Source it
# after lib.sh and e2e_init.
#
# A case is "SCREEN HOW [windowed]": the screen is one of dialog (the graphics-mode
# dialog, before any mode is chosen), menu, help, high_scores, game, pause, fade,
# name_entry, game_over; HOW is close (the window manager's WM_DELETE_WINDOW)
# or a signal name (TERM, INT, HUP) sent to the game's process. The dialog's "Autodetect"
# puts the game in full screen; with windowed it runs in a window of its own ("Auto
# windowed"), the one whose close button a player would click.

quit_is_help() { (($(e2e_text_pixels "$1" "$E2E_REF/background.png" 25 280 546 1) > 500)); }
quit_is_high_scores() { (($(e2e_text_pixels "$1" "$E2E_REF/background.png" 180 30 300 42) > 300)); }
quit_is_paused() { (($(e2e_text_pixels "$1" "$E2E_REF/frame.png" 440 400 200 45) >= 200)); }
quit_is_name_entry() {
  (($(e2e_text_pixels "$1" "$E2E_REF/background.png" 108 50 430 42) > 300 && $(e2e_text_pixels "$1" "$E2E_REF/background.png" 20 200 128 8) > 100))
}
# Darker than the play frame was: the fade has begun.
quit_is_fading() { awk -v m="$(e2e_mean "$1")" -v p="$QUIT_PLAY_BRIGHTNESS" 'BEGIN { exit !(m < p * 0.9) }'; }

# Accepts the graphics-mode dialog with "Auto windowed", two entries below "Autodetect"
# in its driver list, and waits for the 640x480 window.
quit_accept_dialog_windowed() {
  local win
  win=$(e2e_dialog_window)
  e2e_focus_dialog "$win"
  e2e_choose_auto_windowed "$win"
  e2e_wait_until "the 640x480 window" 10 e2e_is_game_screen
  local size
  size=$(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  [[ $size == 640x480 ]] || e2e_fail "the game's window is $size, not a 640x480 window of its own"
  e2e_ok "the game runs in its own 640x480 window $win"
}

# The graphics-mode dialog as its own window shows it: a 313x159 box centred in the
# 320x200 window (at 3, 20), white with black text, frames and the selection bar.
quit_dialog_drawn() {
  local shot=$1 white black
  white=$(e2e_count_colour "$shot" 3 20 313 159 255 255 255)
  black=$(e2e_count_colour "$shot" 3 20 313 159 0 0 0)
  ((white > 30000 && black > 3000))
}

# Waits for the dialog's window and for the dialog drawn in it, with no key pressed and
# the pointer left where it is: the dialog must show itself. The screenshot is of the
# dialog's own window (xwd -id), not of the screen.
quit_wait_dialog_unprompted() {
  local win
  win=$(e2e_dialog_window)
  E2E_SHOT_NO=$((E2E_SHOT_NO + 1))
  E2E_LAST_SHOT=$(printf '%s/%02d-dialog-window.png' "$E2E_SHOTS" "$E2E_SHOT_NO")
  if e2e_wait_for_quietly 5 quit_dialog_window_drawn "$win" "$E2E_LAST_SHOT"; then
    e2e_require_running "waiting for the dialog to be drawn"
    e2e_ok "the dialog is drawn in its window $win with no key and no pointer motion ($E2E_LAST_SHOT, after $E2E_WAITED_MS ms)"
    return 0
  fi
  e2e_require_running "waiting for the dialog to be drawn"
  e2e_fail "the dialog's window $win is not drawn 5 s after it appeared, with no key and no pointer motion: $(e2e_count_colour "$E2E_LAST_SHOT" 3 20 313 159 255 255 255) white pixels where the box is ($E2E_LAST_SHOT)"
}

# quit_dialog_window_drawn WINDOW SHOT: a screenshot of the window into SHOT, drawn as the
# dialog; also true once the game has ended, which the caller then reports.
quit_dialog_window_drawn() {
  e2e_game_running || return 0
  xwd -id "$1" -silent | convert xwd:- -depth 8 "png24:$2" && quit_dialog_drawn "$2"
}

# quit_start_game_at SCREEN [windowed]: starts the game with a highs.dat in which a score
# of 0 earns a place only on the way to the name entry, and brings it to the screen.
quit_start_game_at() {
  local screen=$1 mode=${2:-}
  if [[ $screen == name_entry ]]; then
    e2e_write_highs AMY 900 BEN 700 CAT 500 DAN 300 EVA -20
  else
    e2e_write_highs AMY 900 BEN 700 CAT 500 DAN 300 EVA 10
  fi
  QUIT_HIGHS=$(sha256sum <"$E2E_WORK/highs.dat")
  e2e_start_game
  if [[ $screen == dialog ]]; then
    quit_wait_dialog_unprompted
    e2e_ok "the game shows the graphics-mode dialog"
    return 0
  fi
  if [[ $mode == windowed ]]; then quit_accept_dialog_windowed; else e2e_accept_dialog; fi
  e2e_wait_until "the main menu" 10 e2e_is_menu
  case $screen in
    menu) ;;
    help)
      e2e_hold 2 100
      e2e_wait_until "the help page" 10 quit_is_help
      ;;
    high_scores)
      e2e_hold 3 100
      e2e_wait_until "the high scores" 10 quit_is_high_scores
      ;;
    game | pause | fade | name_entry | game_over)
      e2e_hold 1 100
      e2e_wait_until "a play frame" 10 e2e_is_play_frame
      QUIT_PLAY_BRIGHTNESS=$(e2e_mean "$E2E_LAST_SHOT")
      case $screen in
        pause)
          e2e_hold p 100
          e2e_wait_until "\"PAUSED\"" 10 quit_is_paused
          ;;
        fade)
          e2e_hold Escape 100
          e2e_wait_until "the fade" 5 quit_is_fading
          ;;
        name_entry)
          e2e_hold Escape 100
          e2e_wait_until "the name entry" 15 quit_is_name_entry
          e2e_type A B
          ;;
        game_over)
          e2e_hold Escape 100
          e2e_wait_until "the game-over screen" 15 e2e_is_game_over
          ;;
      esac
      ;;
    *) e2e_fail "no way to the screen '$screen'" ;;
  esac
  e2e_require_running "on the screen $screen"
  e2e_ok "the game shows the $screen screen ($E2E_LAST_SHOT)"
}

# quit_send HOW: the close request or the signal. The close request goes to the window
# titled tessora, which carries the close button (and the WM_DELETE_WINDOW protocol); in
# full screen the picture is in another window, drawn over it.
quit_send() {
  if [[ $1 == close ]]; then
    local win
    win=$(xdotool search --name '^tessora$' | head -n 1) || true
    [[ -n $win ]] || e2e_fail "no window titled tessora to close"
    "$TESSORA_WM_DELETE_WINDOW" "$win" || e2e_fail "could not send WM_DELETE_WINDOW to window $win"
  else
    kill -s "$1" "$E2E_GAME_PID"
  fi
}

# quit_expect_clean_end: exit status 0 within 2 s, no message of the library's own
# signal handler, no core file, highs.dat as it was.
quit_expect_clean_end() {
  e2e_wait_exit 2
  if grep -q "Shutting down Allegro" "$E2E_DIR/game.err"; then
    e2e_fail "the library's signal handler ended the game: $(grep "Shutting down" "$E2E_DIR/game.err")"
  fi
  if compgen -G "$E2E_WORK/core*" >/dev/null; then e2e_fail "a core file was left in $E2E_WORK"; fi
  [[ $(sha256sum <"$E2E_WORK/highs.dat") == "$QUIT_HIGHS" ]] || e2e_fail "highs.dat changed: $(tr '\n' ' ' <"$E2E_WORK/highs.dat")"
  e2e_ok "no message from the library's signal handler, no core file, highs.dat unchanged"
}

# quit_run_cases CASE...: each case in a game of its own.
quit_run_cases() {
  local c screen how mode
  for c in "$@"; do
    read -r screen how mode <<<"$c"
    e2e_check "$how on the $screen screen${mode:+ ($mode)} ends the program cleanly within 2 s"
    quit_start_game_at "$screen" "$mode"
    quit_send "$how"
    quit_expect_clean_end
  done
}
