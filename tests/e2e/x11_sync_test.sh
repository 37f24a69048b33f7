#!/usr/bin/env bash
# The game's own X11 steps in a real window (x11_sync_check): a frame copied to the
# screen and the fade's last step reach the X server at once, and a logic update reads
# a key pressed and released since the last one, while the library's background thread,
# which would do both every 10 ms, is held off.
#
# Usage: x11_sync_test.sh GAME_BINARY GAMEGFX_DAT (TESSORA_X11_SYNC_CHECK names the check
# program; the build sets it).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
[[ -x ${TESSORA_X11_SYNC_CHECK:-} ]] || e2e_fail "TESSORA_X11_SYNC_CHECK does not name the check program"
e2e_init "$@"

e2e_check "the copy, the fade and the input step without the library's background thread"
status=0
(cd "$E2E_WORK" && timeout 60 "$TESSORA_X11_SYNC_CHECK" "$E2E_DAT") >"$E2E_DIR/check.out" 2>"$E2E_DIR/check.err" || status=$?
sed 's/^/      /' "$E2E_DIR/check.out"
((status != E2E_SKIP_STATUS)) || e2e_skip "$(tail -n 1 "$E2E_DIR/check.err")"
((status == 0)) || e2e_fail "x11_sync_check ended with status $status: $(tail -n 3 "$E2E_DIR/check.err")"
e2e_ok "every case passed"
