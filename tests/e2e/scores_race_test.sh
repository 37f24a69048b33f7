#!/usr/bin/env bash
# Two games on one display, in one folder, as an ordinary player (the user running the
# test, or nobody when that is root), both at the name entry: Return reaches both within
# a millisecond or so, and both entries must be in highs.dat. Repeated from the game-over
# screens (Y starts the next game in both), highs.dat prepared afresh before each try.
# Prints the tries and the entries lost.
#
# Usage: scores_race_test.sh GAME_BINARY GAMEGFX_DAT [TRIES]
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$1" "$2"
tries=${3:-${E2E_RACE_TRIES:-8}}

bg=$E2E_REF/background.png
e2e_use_player

# Each game's files: A in $E2E_DIR/a, B in $E2E_DIR/b (game.pid, game.status, output).
mkdir -p "$E2E_DIR/a" "$E2E_DIR/b"
pids=()
stop_games() {
  local status=$? pid
  trap - ERR
  set +e
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do e2e_wait_for_quietly 2 e2e_pid_gone "$pid"; done
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  (exit "$status")
  e2e_cleanup
}
trap stop_games EXIT

# start_game WHO: starts a game as the player and accepts its graphics-mode dialog;
# sets window_WHO (the window that takes its keys) and screen_WHO (its 640x480 window:
# the first game gets the full screen, the second a window of that size).
# Keys go to a game's own window (sent events): a game in full screen holds the
# keyboard, so the other one would never get a key pressed on it.
start_game() {
  local who=$1 before
  before=$(xwininfo -root -children | awk '/^ +0x/ { print $1 }' | sort)
  E2E_DIR=$E2E_DIR/$who e2e_start_command "$E2E_WORK" "${E2E_AS_PLAYER[@]}" \
    env HOME="$E2E_DIR/home" ALSA_CONFIG_PATH="$E2E_DIR/asound.conf" "$E2E_BIN"
  pids+=("$E2E_GAME_PID")
  e2e_log "game $who started, process $E2E_GAME_PID"
  # new_windows PATTERN: the windows that were not there before and whose line in
  # xwininfo's list matches.
  new_windows() {
    xwininfo -root -children | awk -v re="$1" '$1 ~ /^0x/ && $0 ~ re { print $1 }' |
      grep -Fx "$(comm -13 <(echo "$before") <(xwininfo -root -children | awk '/^ +0x/ { print $1 }' | sort))" || true
  }
  # dialog_window_of / screen_window_of: set named / screen to the new window, if any.
  dialog_window_of() {
    [[ ! -e $E2E_DIR/$who/game.status ]] || e2e_fail "game $who ended before its dialog (see $E2E_DIR/$who/game.err)"
    named=$(new_windows '"tessora": .* 320x200\\+0\\+0' | head -n 1)
    [[ -n $named ]]
  }
  # Its own full-screen window, or (when another game has the full screen) its first
  # window grown to 640x480.
  screen_window_of() {
    [[ ! -e $E2E_DIR/$who/game.status ]] || e2e_fail "game $who ended in its dialog (see $E2E_DIR/$who/game.err)"
    screen=$(new_windows ' 640x480\\+0\\+0' | head -n 1)
    [[ -n $screen ]]
  }
  local named="" screen=""
  e2e_wait_for 20 "game $who's dialog window" dialog_window_of
  e2e_wait_until "game $who's dialog drawn" 15 e2e_is_dialog
  # The key is sent to the window: no focus is needed.
  xdotool keydown --window "$named" Return sleep 0.06 keyup --window "$named" Return # held 60 ms, as the dialog's keys are
  e2e_wait_for_quietly 8 screen_window_of || e2e_fail "game $who: its dialog did not close after Return (waited $E2E_WAITED_MS ms): $(xwininfo -root -children)"
  printf -v "window_$who" '%s' "$named"
  printf -v "screen_$who" '%s' "$screen"
  e2e_ok "game $who: keys to window $named, screen $screen"
}

# send WHO... -- XDOTOOL_KEY_COMMANDS: the key commands to each game's window, all in
# one xdotool call, e.g. send a b -- keydown Return sleep 0.15 keyup Return.
send() {
  local games=() args=()
  while [[ $1 != -- ]]; do games+=("$1"); shift; done
  shift
  local steps=("$@") i step who window
  for ((i = 0; i < ${#steps[@]}; i++)); do
    step=${steps[$i]}
    if [[ $step == keydown || $step == keyup ]]; then
      for who in "${games[@]}"; do
        window=window_$who
        args+=("$step" --window "${!window}" "${steps[$((i + 1))]}")
      done
      i=$((i + 1))
    else
      args+=("$step")
      [[ $step == sleep ]] && { args+=("${steps[$((i + 1))]}"); i=$((i + 1)); }
    fi
  done
  xdotool "${args[@]}"
}

# show WHO: brings the game's screen to the top, where the screenshots see it.
show() {
  local screen=screen_$1
  xdotool windowraise "${!screen}"
}

is_name_entry() {
  local title prompt
  title=$(e2e_text_pixels "$1" "$bg" 108 50 430 42)
  prompt=$(e2e_text_pixels "$1" "$bg" 20 200 128 8)
  ((title > 300 && prompt > 100))
}

# wait_for WHO WHAT PREDICATE [ARGS...]: raises the game's screen until the predicate
# holds on a screenshot.
wait_for() {
  local who=$1 what=$2
  shift 2
  show "$who"
  e2e_wait_quietly 30 raised_and "$who" "$what" "$@" ||
    e2e_fail "game $who: no $what within 30 s (last screenshot $E2E_LAST_SHOT)"
}

# raised_and WHO WHAT PREDICATE [ARGS...] SHOT: the predicate on the screenshot; when it
# does not hold yet the game's screen is raised again for the next one.
raised_and() {
  local who=$1 what=$2 pid_file=$E2E_DIR/$1/game.status
  shift 2
  [[ ! -e $pid_file ]] || e2e_fail "game $who ended (status $(cat "$pid_file")) waiting for $what"
  "$@" && return 0
  show "$who"
  return 1
}

# caret_after_one SHOT: the name entry's caret stands after one character (x 158), and
# nowhere else on its line.
caret_after_one() {
  (($(e2e_text_pixels "$1" "$bg" 158 198 1 2) == 2 && $(e2e_text_pixels "$1" "$bg" 140 198 300 2) == 2))
}

# Every score of a game ended at once (0) beats these: both games must get a place.
prepare_highs() {
  printf '%s\n' E1 -10 E2 -20 E3 -30 E4 -40 E5 -50 >"$E2E_WORK/highs.dat"
  e2e_give_to_player "$E2E_WORK/highs.dat"
}

prepare_highs
start_game a
start_game b

losses=0
for try in $(seq "$tries"); do
  e2e_check "try $try: both games end a game at once and reach the name entry"
  prepare_highs
  if ((try == 1)); then
    send a b -- keydown 1 sleep 0.1 keyup 1 # held 0.1 s: the menu polls key[]
  else
    send a b -- keydown y sleep 0.1 keyup y # held 0.1 s: the game-over screen polls key[]
  fi
  for who in a b; do wait_for "$who" "play frame" e2e_is_play_frame; done
  send a b -- keydown Escape sleep 0.1 keyup Escape # held 0.1 s: the game polls key[]
  # After the fade a key ends the wait; then the name entry.
  for who in a b; do wait_for "$who" "name entry" is_name_entry; done
  send a -- keydown a sleep 0.03 keyup a # a press of 30 ms (the queue takes it)
  send b -- keydown b sleep 0.03 keyup b # a press of 30 ms (the queue takes it)
  for who in a b; do wait_for "$who" "the typed letter (the caret after one character)" caret_after_one; done
  e2e_check "try $try: Return in both games within a millisecond or so"
  send a b -- keydown Return sleep 0.15 keyup Return # held 0.15 s, as a player's press
  for who in a b; do wait_for "$who" "game-over screen" e2e_is_game_over; done
  table=$(tr '\n' ' ' <"$E2E_WORK/highs.dat")
  lost=0
  grep -qx a "$E2E_WORK/highs.dat" || lost=$((lost + 1))
  grep -qx b "$E2E_WORK/highs.dat" || lost=$((lost + 1))
  losses=$((losses + lost))
  if ((lost)); then
    e2e_log "  LOST $lost entries: highs.dat is now: $table"
  else
    e2e_ok "both entries kept: $table"
  fi
done

leftovers=$(find "$E2E_WORK" -maxdepth 1 -name 'highs.dat.*' | wc -l)
e2e_log "race figures: $tries tries, $losses entries lost, $leftovers temporary files left"
e2e_expect "losses == 0" "$losses of $((2 * tries)) entries lost in $tries tries"
e2e_expect "leftovers == 0" "$leftovers temporary files left in the folder"

e2e_check "4 ends both games with exit status 0"
send a b -- keydown n sleep 0.1 keyup n # held 0.1 s: the game-over screen polls key[]
for who in a b; do wait_for "$who" "the menu" e2e_is_menu; done
# One game at a time: the game that ends first takes its full-screen window and its
# keyboard grab away, and the focus change releases every key the other one holds; a
# menu that tests its keys once a 60 Hz tick may not have seen 4 by then. A game may be
# gone before its key is released.
send b -- keydown 4 sleep 0.1 keyup 4 2>/dev/null || true # held 0.1 s: the menu polls key[]
send a -- keydown 4 sleep 0.1 keyup 4 2>/dev/null || true # held 0.1 s: the menu polls key[]
for who in a b; do
  e2e_wait_for 15 "game $who to end after 4" test -e "$E2E_DIR/$who/game.status"
  status=$(cat "$E2E_DIR/$who/game.status")
  ((status == 0)) || e2e_fail "game $who ended with status $status (see $E2E_DIR/$who/game.err)"
done
pids=()
E2E_GAME_PID=""
e2e_ok "both games ended with status 0"
