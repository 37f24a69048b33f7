#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP sent to the game's process end it from every screen, the
# graphics-mode dialog included, within 2 s through its normal teardown: exit status 0,
# no core dump, no message from the library's own signal handler, nothing saved.
#
# Usage: signal_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/quit_screens.sh"
e2e_init "$@"

quit_run_cases "dialog TERM" "dialog INT" "dialog HUP" "menu TERM" "help INT" "high_scores HUP" "game TERM" \
  "game INT" "game HUP" "pause INT" "fade HUP" "name_entry TERM" "game_over INT"
