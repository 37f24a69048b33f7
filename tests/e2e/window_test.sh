#!/usr/bin/env bash
# The game's window on a desktop: a game whose window loses the focus pauses ("PAUSED",
# the piece stands still) until P, one whose focus moves into its own window does not;
# a key released while another window has the focus does not stay held; 2 held in the
# menu stays on the help page, and leaves it only by a new press; the window's WM_CLASS,
# _NET_WM_ICON (16, 32, 48 and 64 pixels), _NET_WM_PID, from the graphics-mode dialog
# on, and its fixed 640x480 size hints.
# Run twice: on a bare X server with the dialog's Autodetect (full screen, as the other
# real-window tests), and under a window manager (openbox) in a window ("Auto windowed"),
# the focus moved by activating another window and by minimising the game's.
#
# Usage: window_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

command -v xprop >/dev/null || e2e_fail "the tool 'xprop' is missing (scripts/deps installs x11-utils)"
command -v xmessage >/dev/null || e2e_fail "the tool 'xmessage' is missing (scripts/deps installs x11-utils)"
command -v openbox >/dev/null || e2e_fail "the tool 'openbox' is missing (scripts/deps installs it)"

frame=$E2E_REF/frame.png
bg=$E2E_REF/background.png

# ------------------------------------------------------------------ this test's helpers

# Screenshots show the game's own drawing window when GAME_VIEW is set (a window manager
# places it where it likes), else the root window, as lib.sh does.
GAME_VIEW=""
e2e_grab() {
  if [[ -n $GAME_VIEW ]]; then
    xwd -id "$GAME_VIEW" -silent | convert xwd:- -depth 8 "png24:$1"
  else
    xwd -root -silent | convert xwd:- -depth 8 "png24:$1"
  fi
}

OTHER_PID=""
WM_PID=""
stop_helpers() {
  local status=$?
  trap - ERR
  set +e
  [[ -n $OTHER_PID ]] && kill "$OTHER_PID" 2>/dev/null
  [[ -n $WM_PID ]] && kill "$WM_PID" 2>/dev/null
  (exit "$status")
  e2e_cleanup
}
trap stop_helpers EXIT

# Starts a second X client, a small xmessage window, and sets OTHER_WIN to it.
start_other_window() {
  xmessage -name other-window -geometry 200x60+700+10 "another program" >/dev/null 2>&1 &
  OTHER_PID=$!
  OTHER_WIN=""
  e2e_wait_for 5 "the other window (xmessage) mapped" other_window_shown
  e2e_log "the other window is $OTHER_WIN (xmessage, process $OTHER_PID)"
}

other_window_shown() {
  OTHER_WIN=$(xdotool search --onlyvisible --classname '^other-window$' 2>/dev/null | head -n 1) || true
  [[ -n $OTHER_WIN ]]
}

stop_other_window() {
  kill "$OTHER_PID" 2>/dev/null || true
  wait "$OTHER_PID" 2>/dev/null || true
  OTHER_PID=""
}

# The managed window of the game (its WM_NAME "tessora").
game_wm_window() { xdotool search --name '^tessora$' 2>/dev/null | head -n 1; }

# Accepts the dialog's "Auto windowed" (two entries below Autodetect): sets GAME_WM
# (the managed window) and GAME_VIEW (the 640x480 window the game draws in).
accept_dialog_windowed() {
  local win
  e2e_check "the graphics-mode dialog: Down, Down, Return picks \"Auto windowed\""
  win=$(e2e_dialog_window)
  GAME_WM=$win
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  GAME_VIEW=$(xwininfo -children -id "$win" | awk '/^ +0x/ { print $1; exit }')
  [[ -n $GAME_VIEW ]] || e2e_fail "the game's window $win has no drawing window in it"
  e2e_focus_dialog "$win"
  e2e_choose_auto_windowed "$win"
  e2e_wait_for 8 "the game's drawing window $GAME_VIEW 640 wide" view_is_640
  e2e_wait_until "the game's 640x480 screen in its window" 8 e2e_is_game_screen
  e2e_ok "the game runs in a 640x480 window ($GAME_VIEW in $GAME_WM)"
}

view_is_640() { xwininfo -id "$GAME_VIEW" | grep -q 'Width: 640'; }

# "PAUSED" in the title font at (440, 400), over the background.
shows_paused() { (($(e2e_text_pixels "$1" "$frame" 440 400 200 45) >= 200)); }
not_paused() { ! shows_paused "$1" && e2e_is_play_frame "$1"; }

piece_cells() { e2e_cells "$(e2e_well_map "$1")" 01234; }

# focus_away HOW: HOW is "other" (the other window takes the focus) or "minimise".
focus_away() {
  case $1 in
    other)
      if [[ -n $WM_PID ]]; then
        xdotool windowactivate --sync "$OTHER_WIN"
      else
        xdotool windowfocus --sync "$OTHER_WIN"
      fi
      ;;
    minimise) xdotool windowminimize --sync "$GAME_WM" ;;
  esac
}

# The window that takes the game's focus: its managed window under a window manager;
# on a bare server in full screen the drawing window inside the full-screen window (the
# managed one is unmapped then).
focus_back() {
  if [[ -n $WM_PID ]]; then
    xdotool windowactivate --sync "$GAME_WM"
  else
    xdotool windowfocus --sync "$GAME_FOCUS"
  fi
  if [[ -n $WM_PID ]]; then
    e2e_wait_for 5 "the X server's focus back in the game's window $GAME_WM" e2e_has_focus "$GAME_WM"
  else
    e2e_wait_for 5 "the X server's focus back on the game's drawing window $GAME_FOCUS" e2e_has_focus "$GAME_FOCUS"
  fi
  # The callers then check that the focus back changed nothing (the pause stays), so
  # some updates must have passed with the focus in the game.
  sleep 0.2 # a time of the rule: 12 updates with the focus back
}

# The drawing window of a full-screen game: the one child of the 640x480 window at
# (0, 0) that is not the managed window.
full_screen_view() {
  local fs
  fs=$(xwininfo -root -children | awk '/^ +0x/ && / 640x480\+0\+0/ { print $1 }' | while read -r w; do
    [[ $(xwininfo -children -id "$w" | awk '/^ +0x/ { n++ } END { print n + 0 }') -ge 1 ]] && echo "$w"
  done | head -n 1)
  [[ -n $fs ]] || e2e_fail "no full-screen window: $(xwininfo -root -children)"
  xwininfo -children -id "$fs" | awk '/^ +0x/ { print $1; exit }'
}

# start_play: from the menu, 1 starts a game; waits for its first frame.
start_play() {
  e2e_wait_until "the main menu" 10 e2e_is_menu
  e2e_hold 1 100
  e2e_wait_until "a play frame" 10 e2e_is_play_frame
}

# lowest piece row of a screenshot.
lowest() { awk 'NF == 2 && $2 > m { m = $2 } END { print m + 0 }' <<<"$1"; }

# pause_on_focus_loss HOW: the game pauses when the focus goes; P resumes it. A
# minimised window cannot be looked at: the screen is checked when it is back.
pause_on_focus_loss() {
  local how=$1 t0 t1 before after
  e2e_check "focus loss ($how): the game pauses as if P had been pressed"
  e2e_wait_until "the game running (no PAUSED)" 5 not_paused
  if [[ $how == minimise ]]; then
    before=$(piece_cells "$E2E_LAST_SHOT")
    focus_away "$how"
    sleep 2.5 # the rule's own time: 2.5 s minimised, in which the piece must not fall
    focus_back
    e2e_shot "focus-$how-back"
    after=$(piece_cells "$E2E_LAST_SHOT")
    shows_paused "$E2E_LAST_SHOT" || e2e_fail "the game is not paused after 2.5 s minimised ($E2E_LAST_SHOT)"
    # A fall step may come between the screenshot and the minimising, none after it.
    (($(lowest "$after") - $(lowest "$before") <= 1)) ||
      e2e_fail "the piece fell while the window was minimised: [$before] -> [$after]"
    e2e_ok "back from 2.5 s minimised: PAUSED, the piece where it was ($E2E_LAST_SHOT)"
  else
    t0=$(e2e_now_ms)
    focus_away "$how"
    e2e_wait_until "\"PAUSED\" after the focus loss ($how)" 5 shows_paused
    t1=$(e2e_now_ms)
    e2e_ok "\"PAUSED\" within $((t1 - t0)) ms of the focus loss ($E2E_LAST_SHOT)"
    FOCUS_PAUSE_MS+=("$((t1 - t0))")
    e2e_expect_text_at "\"PAUSED\" at (440, 400)" "$E2E_LAST_SHOT" "$frame" 440 400 200 42 200
    before=$(piece_cells "$E2E_LAST_SHOT")
    sleep 2.5 # the rule's own time: 2.5 s paused, in which the piece must stand still
    e2e_shot "focus-$how-still"
    after=$(piece_cells "$E2E_LAST_SHOT")
    [[ -n $before && $before == "$after" ]] ||
      e2e_fail "the piece moved in the 2.5 s after the focus loss ($how): [$before] -> [$after]"
    shows_paused "$E2E_LAST_SHOT" || e2e_fail "\"PAUSED\" is gone without P ($E2E_LAST_SHOT)"
    e2e_ok "the piece stood still for 2.5 s and PAUSED stays"
    focus_back
    e2e_shot "focus-$how-back"
    shows_paused "$E2E_LAST_SHOT" || e2e_fail "getting the focus back ended the pause ($E2E_LAST_SHOT)"
    e2e_ok "the focus back alone leaves the game paused"
  fi
  e2e_hold p 100
  e2e_wait_until "the pause ended by P" 5 not_paused
  e2e_ok "P resumes the game ($E2E_LAST_SHOT)"
  e2e_wait_until "the piece moved after P (from [$after])" 4 piece_moved_from "$after"
  e2e_ok "the piece falls again ($E2E_LAST_SHOT)"
}

# focus_within_game: the focus moved into the game's own drawing window (the library
# reports a focus change of its windows then too) leaves the game running.
focus_within_game() {
  e2e_check "the focus moved into the game's own window: no pause"
  e2e_wait_until "the game running (no PAUSED)" 5 not_paused
  xdotool windowfocus --sync "$GAME_FOCUS"
  e2e_wait_for 5 "the X server's focus on the game's drawing window $GAME_FOCUS" e2e_has_focus "$GAME_FOCUS"
  sleep 0.5 # a time of the rule: 30 updates with the focus moved, in which no pause may come
  e2e_shot "focus-within"
  not_paused "$E2E_LAST_SHOT" || e2e_fail "the game paused when the focus moved into its own window ($E2E_LAST_SHOT)"
  e2e_ok "still running ($E2E_LAST_SHOT)"
}

# piece_moved_from CELLS SHOT: the piece's cells in SHOT are not CELLS.
piece_moved_from() { [[ $(piece_cells "$2") != "$1" ]]; }

# Column of the leftmost piece cell.
leftmost() { awk 'NF == 2 && (m == "" || $1 < m) { m = $1 } END { print m }' <<<"$1"; }

# key_released_elsewhere: Left held in the game, the focus moved away, Left released
# there; once the game has the focus back and P resumed it, the piece does not slide.
key_released_elsewhere() {
  e2e_check "a key released while another window has the focus is up in the game"
  e2e_wait_until "the game running (no PAUSED)" 5 not_paused
  local where
  where=$(xdotool getwindowfocus)
  # Held for one move only: the piece stays clear of the wall, where a Left that stayed
  # held could not be seen.
  xdotool keydown Left
  sleep 0.1 # the hold itself: the game polls key[], so Left stays down 6 updates (one move)
  focus_away other
  e2e_wait_until "\"PAUSED\" after the focus loss" 5 shows_paused
  xdotool keyup Left
  sleep 0.3 # a time of the rule: the release lands, and updates pass, while the other window has the focus
  focus_back
  e2e_hold p 100
  e2e_wait_until "the pause ended by P" 5 not_paused
  local first col last_col cells
  cells=$(piece_cells "$E2E_LAST_SHOT")
  first=$(leftmost "$cells")
  # A held Left would move the piece a column every 8 updates (133 ms): in 1.5 s it
  # reaches the wall from anywhere.
  sleep 1.5 # the rule's own time
  e2e_shot "after-release-elsewhere"
  cells=$(piece_cells "$E2E_LAST_SHOT")
  last_col=$(leftmost "$cells")
  [[ -n $first && -n $last_col ]] || e2e_fail "no piece to follow in $E2E_LAST_SHOT"
  ((first >= 1)) || e2e_fail "the piece stands at the left wall, where a held Left cannot show ($E2E_LAST_SHOT)"
  ((last_col == first)) ||
    e2e_fail "the piece went on sliding from column $first to $last_col after Left was released in another window (focus was on $where)"
  e2e_ok "the piece stays in column $first: Left is up"
}

# held_2: 2 held for 2 s in the menu shows the help page throughout and after the
# release, as do more holds; another key leaves it, and with 2 still held the menu stays.
is_help() { (($(e2e_text_pixels "$1" "$bg" 250 30 160 42) >= 150 && $(e2e_text_pixels "$1" "$bg" 30 260 72 8) >= 40)); }

held_2() {
  e2e_check "2 held for 2 s in the menu: the help page all along, no flicker"
  e2e_wait_until "the main menu" 10 e2e_is_menu
  xdotool keydown 2
  e2e_wait_until "the help page" 3 is_help
  local end n=0 menus=0 shot=""
  end=$(($(e2e_now_ms) + 2000))
  while (($(e2e_now_ms) < end)); do
    e2e_shot "held-2"
    n=$((n + 1))
    is_help "$E2E_LAST_SHOT" || { menus=$((menus + 1)); shot=$E2E_LAST_SHOT; }
  done
  xdotool keyup 2
  sleep 0.3 # a time of the rule: 18 updates after the release, in which the page must stay
  e2e_shot "held-2-released"
  is_help "$E2E_LAST_SHOT" || e2e_fail "after 2 was released the screen is not the help page ($E2E_LAST_SHOT)"
  e2e_expect "menus == 0" "$menus of $n screenshots during the hold are not the help page (e.g. $shot)"
  e2e_ok "$n screenshots in 2 s, all the help page; still there after the release"
  # A repeat that comes just before the release must not count as a new press (it did in
  # about one release in eight): more holds long enough to repeat, their ends spread over
  # the 40 ms between repeats, each ending on the page. (A new press of 2 leaves the page
  # and opens it again, since 2 is down in the menu's next pass.)
  local ms
  for ms in 810 920 1030 1140 1250; do
    e2e_hold 2 "$ms"
    sleep 0.3 # a time of the rule: 18 updates after the release, in which the page must stay
    e2e_shot "held-2-again"
    is_help "$E2E_LAST_SHOT" || e2e_fail "after a hold of 2 for $ms ms the screen is not the help page ($E2E_LAST_SHOT)"
  done
  e2e_ok "five more holds of 0.8 to 1.3 s, each ends on the help page"
  e2e_hold space 100
  e2e_wait_until "the menu after a key on the help page" 5 e2e_is_menu
  e2e_ok "a new key press leaves the help page"

  e2e_check "the page left by another key while 2 is still held: the menu stays until 2 is pressed anew"
  xdotool keydown 2
  e2e_wait_until "the help page" 3 is_help
  e2e_hold space 100
  e2e_wait_until "the menu after space, 2 still held" 5 e2e_is_menu
  n=0 shot=""
  local helps=0
  end=$(($(e2e_now_ms) + 1000))
  while (($(e2e_now_ms) < end)); do
    e2e_shot "held-2-left"
    n=$((n + 1))
    e2e_is_menu "$E2E_LAST_SHOT" || { helps=$((helps + 1)); shot=$E2E_LAST_SHOT; }
  done
  xdotool keyup 2
  e2e_expect "helps == 0" "$helps of $n screenshots in the second after space are not the menu (e.g. $shot)"
  e2e_ok "$n screenshots in 1 s, all the menu: the hold that opened the page does not open it again"
}

# window_properties WINDOW WHAT: WM_CLASS, _NET_WM_ICON, _NET_WM_PID and WM_CLIENT_MACHINE.
window_properties() {
  local win=$1 out
  e2e_check "$2, window $win: WM_CLASS, _NET_WM_ICON at 16, 32, 48 and 64 pixels, _NET_WM_PID"
  out=$(xprop -id "$win" -notype WM_CLASS)
  [[ $out == 'WM_CLASS = "tessora", "Tessora"' ]] || e2e_fail "WM_CLASS is [$out], not \"tessora\", \"Tessora\""
  e2e_ok "$out"
  out=$(xprop -id "$win" -notype _NET_WM_ICON)
  local sizes
  sizes=$(grep -o 'Icon ([0-9]* x [0-9]*)' <<<"$out" | tr -dc '0-9x\n' | tr '\n' ' ')
  [[ $sizes == "16x16 32x32 48x48 64x64 " ]] || e2e_fail "_NET_WM_ICON holds images of [$sizes], not 16, 32, 48 and 64 pixels: $(head -c 300 <<<"$out")"
  # Its pixels: the icon is opaque in the middle, see-through in its rounded corners.
  local raw
  raw=$(xprop -id "$win" -notype 32c _NET_WM_ICON | tr -d ',' | awk -F'= ' '{ print $2 }')
  awk -v raw="$raw" 'BEGIN {
    n = split(raw, v, " "); i = 1; ok = 1
    while (i < n) {
      w = v[i]; h = v[i + 1]; p = i + 2
      centre = v[p + int(h / 2) * w + int(w / 4)]; corner = v[p]
      if (int(centre / 16777216) != 255 || int(corner / 16777216) >= 128) ok = 0
      i = p + w * h
    }
    if (i != n + 1) ok = 0
    exit !ok
  }' || e2e_fail "_NET_WM_ICON's images are not the icon (opaque tiles, see-through corners): $(head -c 300 <<<"$raw")"
  e2e_ok "_NET_WM_ICON: $sizes"
  out=$(xprop -id "$win" -notype _NET_WM_PID)
  [[ $out == "_NET_WM_PID = $E2E_GAME_PID" ]] || e2e_fail "_NET_WM_PID is [$out], the game is process $E2E_GAME_PID"
  e2e_ok "$out, the game's process"
  out=$(xprop -id "$win" -notype WM_CLIENT_MACHINE)
  [[ $out == "WM_CLIENT_MACHINE = \"$(hostname)\"" ]] || e2e_fail "WM_CLIENT_MACHINE is [$out], not \"$(hostname)\""
  e2e_ok "$out"
}

size_hints() {
  local win=$1 out
  out=$(xprop -id "$win" WM_NORMAL_HINTS)
  grep -q 'minimum size: 640 by 480' <<<"$out" && grep -q 'maximum size: 640 by 480' <<<"$out" ||
    e2e_fail "WM_NORMAL_HINTS are not a fixed 640x480: $out"
  e2e_ok "WM_NORMAL_HINTS: min = max = 640x480"
}

# Esc ends the game; after the fade a key shows the game-over screen (the score of 0
# earns no place in the table written below) and N returns to the menu.
end_game() {
  local play_brightness
  e2e_shot "before-esc"
  play_brightness=$(e2e_mean "$E2E_LAST_SHOT")
  e2e_hold Escape 100
  e2e_wait_until "the fade to black after Esc" 10 faded_from "$play_brightness"
  e2e_hold Return 100
  e2e_wait_until "the game-over screen" 15 e2e_is_game_over
  e2e_hold n 100
}

# faded_from BRIGHTNESS SHOT: the screen has gone dark, well below BRIGHTNESS.
faded_from() { awk -v m="$(e2e_mean "$2")" -v p="$1" 'BEGIN { exit !(m < p / 3) }'; }

quit_from_menu() {
  e2e_wait_until "the main menu" 10 e2e_is_menu
  e2e_hold 4 100
  e2e_wait_exit 10
}


FOCUS_PAUSE_MS=()
e2e_write_highs AA 5000 BB 4000 CC 3000 DD 2000 EE 1000

# ------------------------------------------------- 1. a bare X server, full screen
e2e_log "--- a bare X server, Autodetect (full screen)"
e2e_start_game
dialog=$(e2e_dialog_window)
window_properties "$dialog" "the graphics-mode dialog"
e2e_accept_dialog
GAME_WM=$(game_wm_window)
GAME_FOCUS=$(full_screen_view)
e2e_log "the game's managed window is $GAME_WM, its full-screen drawing window $GAME_FOCUS"
window_properties "$GAME_WM" "full screen"
held_2
start_other_window
start_play
focus_within_game
pause_on_focus_loss other
key_released_elsewhere
end_game
quit_from_menu
stop_other_window

# ------------------------------------------------- 2. openbox, in a window
e2e_log "--- under openbox, \"Auto windowed\""
# A desktop with room for the window and its frame.
e2e_restart_xvfb 1024x768
e2e_start_openbox
WM_PID=$E2E_WM_PID

e2e_start_game
dialog=$(e2e_dialog_window)
window_properties "$dialog" "the graphics-mode dialog"
accept_dialog_windowed
window_properties "$GAME_WM" "in a window"
size_hints "$GAME_WM"
start_other_window
focus_back
held_2
start_play
pause_on_focus_loss other
pause_on_focus_loss minimise
key_released_elsewhere
end_game
quit_from_menu

e2e_log "figures: from the focus loss to the first screenshot showing PAUSED (a screenshot takes about 0.2 s): ${FOCUS_PAUSE_MS[*]} ms"
