#!/usr/bin/env bash
# One measurement of the floor for bench/run_player_cost.sh: starts tessora_key_floor in
# an Xvfb of its own and measures the key presses as for the game; prints one line:
#   presses mean p50 p99 max missed grab_ms
#   bench/key_floor_run.sh KEY_FLOOR_BINARY GAMEGFX_DAT PLAYER_COST_BINARY PRESSES
set -euo pipefail
floor=$1 dat=$2 probe=$3 presses=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../tests/e2e/lib.sh
source "$here/../tests/e2e/lib.sh"
E2E_NAME=key_floor
e2e_init "$floor" "$dat" >/dev/null
e2e_start_command "$E2E_WORK" env HOME="$E2E_DIR/home" "$E2E_BIN" >/dev/null
# Its first frame: the well's black next to the blue around it.
floor_shown() {
  e2e_shot floor >/dev/null
  [[ $(e2e_pixel "$E2E_LAST_SHOT" 300 300) == "0 0 0" && $(e2e_pixel "$E2E_LAST_SHOT" 100 300) != "0 0 0" ]]
}
e2e_wait_until "the floor program's well" 10 floor_shown >/dev/null
sleep 0.5
keys=$("$probe" keys "$presses")
e2e_require_running "after the measurements"
echo "$keys"
