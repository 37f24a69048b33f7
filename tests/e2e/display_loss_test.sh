#!/usr/bin/env bash
# Losing the X display (the X server killed with SIGKILL, as when Xwayland dies, or
# ended with SIGTERM, as when a session ends) ends the game within 1 s on every screen: the graphics-mode dialog, the
# menu, the high scores, a game, the name entry and the game-over screen, in full screen
# and in a window, bare and under openbox. It ends with exit status 0, with no core dump
# and without hanging, and highs.dat is byte for byte what it was: the one the test wrote,
# or the one a finished game saved just before. Each case starts an X server of its own.
# The dialog is killed several times, since the way the program used to end there varied
# from run to run. Every case runs, the times are printed, and the test fails at the end
# if any case failed.
#
# Usage: display_loss_test.sh GAME_BINARY GAMEGFX_DAT
# LOSS_DIALOG_ROUNDS sets how many times the dialog case runs (6 unless set).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/quit_screens.sh"
command -v openbox >/dev/null || e2e_fail "the tool 'openbox' is missing (scripts/deps installs it)"
e2e_init "$@"
# A crash leaves its core in the working folder, where the check below looks.
ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)" 2>/dev/null || true

readonly LOSS_LIMIT_MS=1000   # from the signal to the X server to the end of the game
readonly LOSS_HANG_S=5        # a game still running this long after it is taken as hung
LOSS_WM_PID=""
LOSS_TIMES=()
LOSS_FAILED=()

loss_now_us() { echo "${EPOCHREALTIME/./}"; }

# A new X server for the next case (the first one e2e_init started), with openbox on it
# when asked for.
loss_start_display() {
  local wm=$1
  [[ -n $E2E_XVFB_PID ]] || e2e_start_xvfb
  [[ $wm == openbox ]] || return 0
  e2e_start_openbox
  LOSS_WM_PID=$E2E_WM_PID
}

# The end of the game is seen through a pipe: the game and the shell that waits for it
# inherit its write end, which nothing else keeps open, so a read of the other end
# returns when both have ended (the shell right after writing the game's status).
loss_open_watch() {
  rm -f "$E2E_DIR/end.fifo"
  mkfifo "$E2E_DIR/end.fifo"
  exec {LOSS_WATCH_RW}<>"$E2E_DIR/end.fifo"   # opens without waiting for a writer
  exec {LOSS_WATCH_W}>"$E2E_DIR/end.fifo"
  exec {LOSS_WATCH_R}<"$E2E_DIR/end.fifo"
  exec {LOSS_WATCH_RW}<&-
}

# The menu in full screen under a window manager, which puts the dialog's window where it
# likes: the dialog is looked at in its own window, and the menu fills the screen.
loss_reach_menu_managed() {
  local win
  e2e_write_highs AMY 900 BEN 700 CAT 500 DAN 300 EVA 10
  e2e_start_game
  exec {LOSS_WATCH_W}>&-
  quit_wait_dialog_unprompted
  win=$(e2e_dialog_window)
  xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
  e2e_wait_for 5 "the X server's focus on the dialog window $win (it is on $(xdotool getwindowfocus 2>&1))" \
    e2e_has_focus "$win"
  e2e_hold Return 60
  if ! e2e_wait_quietly 8 e2e_is_menu; then
    e2e_require_running "after Return in the dialog"
    e2e_fail "the dialog did not take Return (the X server's focus is on $(xdotool getwindowfocus 2>&1)); last screenshot $E2E_LAST_SHOT"
  fi
  e2e_ok "Return accepted the dialog: the menu fills the screen ($E2E_LAST_SHOT)"
}

# Brings the game to the screen of the case (the end of a game with a saved name for
# "saved"). The write end of the pipe is closed once the game has started; the programs
# the steps run meanwhile end before the steps do.
loss_reach_screen() {
  local screen=$1 mode=$2 wm=$3
  loss_open_watch
  if [[ $screen == menu && $wm == openbox ]]; then
    loss_reach_menu_managed
  elif [[ $screen == saved ]]; then
    quit_start_game_at name_entry "$mode"
    exec {LOSS_WATCH_W}>&-
    e2e_hold Return 150
    e2e_wait_until "the game-over screen after the name was saved" 15 e2e_is_game_over
    local expected
    expected=$(printf '%s\n' AMY 900 BEN 700 CAT 500 DAN 300 AB 0)
    [[ $(cat "$E2E_WORK/highs.dat") == "$expected" ]] ||
      e2e_fail "the finished game saved highs.dat as: $(tr '\n' ' ' <"$E2E_WORK/highs.dat")"
    e2e_ok "the finished game saved highs.dat with AB 0 in place 5"
  else
    quit_start_game_at "$screen" "$mode"
    exec {LOSS_WATCH_W}>&-
  fi
}

# loss_case SCREEN [windowed] [openbox] [term]: one loss of the display (the server
# killed with SIGKILL, or with term told to end with SIGTERM); records its time or its
# failure.
loss_case() {
  local screen=$1 mode="" wm="" signal=KILL word
  for word in "${@:2}"; do
    case $word in
      windowed) mode=windowed ;;
      openbox) wm=openbox ;;
      term) signal=TERM ;;
      *) e2e_fail "unknown case word '$word'" ;;
    esac
  done
  local name="$screen${mode:+ $mode}${wm:+ $wm} (server $signal)"
  e2e_check "the X server ends on the $name screen: the game ends within $LOSS_LIMIT_MS ms, status 0"
  loss_start_display "$wm"
  loss_reach_screen "$screen" "$mode" "$wm"
  local highs_before
  highs_before=$(sha256sum <"$E2E_WORK/highs.dat")
  e2e_require_running "before the X server was killed"

  local killed_us ended_us ended=1
  {
    kill -s "$signal" "$E2E_XVFB_PID"
    killed_us=$(loss_now_us)
    # Reads nothing: returns at the end of the file, when the game and its shell have ended.
    read -r -t "$LOSS_HANG_S" -u "$LOSS_WATCH_R" _ || (($? <= 128)) || ended=0
    ended_us=$(loss_now_us)
    # The shell's own report of the server it killed is not news.
    wait "$E2E_XVFB_PID" || true
  } 2>/dev/null
  exec {LOSS_WATCH_R}<&-
  E2E_XVFB_PID=""
  if [[ -n $LOSS_WM_PID ]]; then
    wait "$LOSS_WM_PID" 2>/dev/null || true
    LOSS_WM_PID=""
  fi

  local ms=$(((ended_us - killed_us) / 1000)) status problem=""
  if ((!ended)); then
    problem="still running ${LOSS_HANG_S} s after the signal to the server: hung"
    kill -KILL "$E2E_GAME_PID" 2>/dev/null || true
    e2e_wait_for_quietly 5 e2e_game_ended || true
  fi
  status=$(cat "$E2E_DIR/game.status" 2>/dev/null) || status="unknown"
  E2E_GAME_PID=""
  if [[ -z $problem ]]; then
    if [[ $status != 0 ]]; then
      problem="exit status $status"
      ((status > 128)) 2>/dev/null && problem+=" (signal $((status - 128)))"
      problem+=" after $ms ms"
    elif ((ms > LOSS_LIMIT_MS)); then
      problem="ended only after $ms ms"
    fi
  fi
  if compgen -G "$E2E_WORK/core*" >/dev/null; then
    problem+="${problem:+; }a core file was left"
    mkdir -p "$E2E_DIR/cores"
    mv "$E2E_WORK"/core* "$E2E_DIR/cores/" 2>/dev/null || true
  fi
  if [[ $(sha256sum <"$E2E_WORK/highs.dat") != "$highs_before" ]]; then
    problem+="${problem:+; }highs.dat changed: $(tr '\n' ' ' <"$E2E_WORK/highs.dat")"
  fi
  local tmp_files
  tmp_files=$(find "$E2E_WORK" -name 'highs.dat.*.tmp' | wc -l)
  ((tmp_files == 0)) || problem+="${problem:+; }$tmp_files temporary save file(s) left"
  if [[ -n $problem ]]; then
    LOSS_FAILED+=("$name: $problem")
    e2e_log "  FAILED: $name: $problem (the game's last words: $(tail -n 2 "$E2E_DIR/game.err" | tr '\n' ' '))"
    cp "$E2E_DIR/game.err" "$E2E_DIR/game-${#LOSS_FAILED[@]}.err" 2>/dev/null || true
  else
    LOSS_TIMES+=("$ms")
    e2e_ok "$name: ended $ms ms after the signal to the server, status 0, no core, highs.dat as it was"
  fi
}

dialog_rounds=${LOSS_DIALOG_ROUNDS:-6}
for ((round = 1; round <= dialog_rounds; round++)); do loss_case dialog; done
loss_case menu
loss_case high_scores
loss_case game
loss_case name_entry
loss_case saved
loss_case game windowed
loss_case dialog openbox
loss_case dialog openbox
loss_case menu openbox
loss_case dialog term
loss_case game term

e2e_log "figures: from the signal to the X server to the game's end, ms: ${LOSS_TIMES[*]:-none}"
if ((${#LOSS_FAILED[@]})); then
  printf '[%s] %d of %d cases failed:\n' "$E2E_NAME" "${#LOSS_FAILED[@]}" $((${#LOSS_FAILED[@]} + ${#LOSS_TIMES[@]})) >&2
  printf '  %s\n' "${LOSS_FAILED[@]}" >&2
  e2e_fail "the game did not end cleanly on every loss of the display"
fi
e2e_ok "all ${#LOSS_TIMES[@]} losses of the display ended the game cleanly within $LOSS_LIMIT_MS ms"
