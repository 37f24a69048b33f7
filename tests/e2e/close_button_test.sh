#!/usr/bin/env bash
# The window's close button, as a window manager sends it (WM_DELETE_WINDOW), ends the
# program from every screen, the graphics-mode dialog included, within 2 s with exit
# status 0, and a game closed on its way to the name entry saves nothing: in full
# screen, and in a window of its own.
#
# Usage: close_button_test.sh GAME_BINARY GAMEGFX_DAT (TESSORA_WM_DELETE_WINDOW names the
# helper that sends the request; the build sets it).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/quit_screens.sh"
[[ -x ${TESSORA_WM_DELETE_WINDOW:-} ]] || e2e_fail "TESSORA_WM_DELETE_WINDOW does not name the helper program"
e2e_init "$@"

quit_run_cases "dialog close" "menu close" "help close" "high_scores close" "game close" "pause close" "fade close" \
  "name_entry close" "game_over close" "menu close windowed" "game close windowed" "name_entry close windowed"
