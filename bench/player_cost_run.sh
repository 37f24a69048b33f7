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
e2e_init "$game" "$dat" >/dev/null
{
  e2e_start_game
  e2e_accept_dialog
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
