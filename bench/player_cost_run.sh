#!/usr/bin/env bash
# One measurement of bench/run_player_cost.sh: starts the game in an Xvfb of its own,
# accepts the graphics-mode dialog, then measures 10 s in the main menu, 10 s in a game
# and the key presses, and prints one line:
#   menu: game_cpu x_cpu copies main_thread_cpu; game: the same; keys: presses mean p50 p99 max missed grab_ms
#   bench/player_cost_run.sh GAME_BINARY GAMEGFX_DAT PLAYER_COST_BINARY PRESSES SECONDS
set -euo pipefail
game=$1 dat=$2 probe=$3 presses=$4 seconds=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The real-window tests' library starts the X server and the game and cleans up.
# shellcheck source=../tests/e2e/lib.sh
source "$here/../tests/e2e/lib.sh"
E2E_NAME=player_cost
# TESSORA_BENCH_SCALE=k: a screen of k times 640x480, which the game's full screen fills
# with its picture enlarged k times.
scale=${TESSORA_BENCH_SCALE:-1}
if ((scale > 1)); then
  export E2E_SCREEN="$((640 * scale))x$((480 * scale))" E2E_PICTURE="$((640 * scale))x$((480 * scale))+0+0"
fi
e2e_init "$game" "$dat" >/dev/null
{
  e2e_start_game
  if ((scale > 1)); then
    # The dialog is drawn larger on a large screen: wait for its window, then Return.
    win=$(e2e_dialog_window)
    xdotool windowfocus --sync "$win"
    until xwd -id "$win" -silent | convert xwd:- -format '%[fx:mean>0.5]' info: | grep -q 1; do sleep 0.1; done
    e2e_hold Return 60
  else
    e2e_accept_dialog
  fi
  e2e_wait_until "the main menu" 10 e2e_is_menu
} >/dev/null
sleep 1
menu=$("$probe" cpu "$seconds" "$E2E_GAME_PID" "$E2E_XVFB_PID")
e2e_hold 1 100
e2e_wait_until "a play frame" 10 e2e_is_play_frame >/dev/null
sleep 0.5
play=$("$probe" cpu "$seconds" "$E2E_GAME_PID" "$E2E_XVFB_PID")
keys=$("$probe" keys "$presses")
e2e_require_running "after the measurements"
echo "$menu $play $keys"
