#!/usr/bin/env bash
# The play command as a player types it in the checkout, under a display: scripts/play
# installs nothing that is there already, builds the game into the checkout's build
# folder and starts it in the per-user data folder (XDG_DATA_HOME/tessora here, with a
# HOME elsewhere), with the built gamegfx.dat copied there; the game reaches the menu and
# 4 ends it with exit status 0.
#
# Usage: play_command_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
data_home=$E2E_DIR/data-home
mkdir -p "$data_home"

e2e_check "scripts/play with XDG_DATA_HOME=$data_home and HOME=$E2E_DIR/home"
e2e_start_command "$E2E_DIR" env HOME="$E2E_DIR/home" XDG_DATA_HOME="$data_home" \
  ALSA_CONFIG_PATH="$E2E_DIR/asound.conf" bash "$root/scripts/play"
# The command builds first (a checkout built already takes seconds), then becomes the game.
game=$root/build/tessora
# Whether the command's process runs the game now; fails once it has ended.
became_game() {
  e2e_require_running "scripts/play before the game started; its output: $(tail -n 5 "$E2E_DIR/game.out")"
  [[ $(readlink "/proc/$E2E_GAME_PID/exe" 2>/dev/null) == "$game" ]]
}
e2e_wait_for 240 "scripts/play to become $game" became_game
grep -q 'Built target tessora' "$E2E_DIR/game.out" || e2e_fail "scripts/play did not build the game: $(cat "$E2E_DIR/game.out")"
e2e_ok "it built the game and runs $game"

e2e_check "the game runs in the per-user data folder, which holds the built gamegfx.dat"
folder=$(readlink "/proc/$E2E_GAME_PID/cwd")
[[ $folder == "$data_home/tessora" ]] || e2e_fail "the game runs in $folder, not in $data_home/tessora"
cmp -s "$folder/gamegfx.dat" "$root/build/gamegfx.dat" || e2e_fail "$folder holds no copy of the built gamegfx.dat"
[[ ! -e $E2E_DIR/home/.local ]] || e2e_fail "something was made under HOME although XDG_DATA_HOME is set"
e2e_ok "in $folder, with gamegfx.dat"

e2e_accept_dialog
e2e_wait_until "the main menu" 10 e2e_is_menu
e2e_check_menu "$E2E_LAST_SHOT"
e2e_hold 4 100
e2e_wait_exit 10
