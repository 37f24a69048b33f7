#!/usr/bin/env bash
# The pace of a game in a real window: 60 logic updates a second, measured on the screen
# from below and from above. The piece falls one row every 61 updates at the start of a
# game (1017 ms), and a held sideways key moves it every 8 updates (133 ms); each of the
# two gives the rate of updates, which must lie between 55 and 65 a second: a game at 50
# or at 75 fails either. A small X client (watch_cells, built with the tests) reads the
# well every few milliseconds and reports when the piece's cells change.
#
# Usage: pace_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
watch=${TESSORA_WATCH_CELLS:-}
[[ -x $watch ]] || e2e_fail "TESSORA_WATCH_CELLS does not name the helper program"

lowest_rate=55
highest_rate=65

# The empty well as the pictures draw it, for the helper.
convert "$E2E_REF/frame.png" -crop 200x400+220+40 +repage -depth 8 "rgb:$E2E_DIR/well.rgb"
# watch_well MILLISECONDS OUT: the changes of the piece's cells, "ms col0 col1 row0 row1".
watch_well() { "$watch" 220 40 10 20 "$E2E_DIR/well.rgb" "$1" >"$2"; }

e2e_start_game
e2e_accept_dialog
e2e_wait_until "the main menu" 10 e2e_is_menu
e2e_hold 1 100
e2e_wait_until "the first frame of the game" 10 e2e_is_play_frame

# ------------------------------------------------------------------------- the fall
e2e_check "the fall, watched for 8 s with no key held: one row every 61 updates"
watch_well 8000 "$E2E_DIR/fall.txt"
sed 's/^/      /' "$E2E_DIR/fall.txt"
# Each line whose top row is one below the line before it is a fall step.
read -r falls span < <(awk 'NR > 1 && $4 == row + 1 { if (!n++) first = $1; last = $1 }
  { row = $4 } END { print n + 0, last - first }' "$E2E_DIR/fall.txt")
e2e_expect "falls >= 5" "only $falls fall steps seen in 8 s (see $E2E_DIR/fall.txt)"
fall_rate=$(awk -v n="$falls" -v ms="$span" 'BEGIN { printf "%.1f", 61 * (n - 1) * 1000 / ms }')
e2e_log "  $falls fall steps, $span ms from the first to the last: $(awk -v n="$falls" -v ms="$span" 'BEGIN { printf "%.0f", ms / (n - 1) }') ms a row, $fall_rate updates a second"
awk -v r="$fall_rate" -v lo="$lowest_rate" -v hi="$highest_rate" 'BEGIN { exit !(r >= lo && r <= hi) }' ||
  e2e_fail "the fall gives $fall_rate updates a second, not between $lowest_rate and $highest_rate"
e2e_ok "the fall runs at $fall_rate updates a second"

# --------------------------------------------------------------- the sideways repeat
e2e_check "Left held from the right wall to the left one: a move every 8 updates"
e2e_hold Right 1300
watch_well 2000 "$E2E_DIR/sideways.txt" &
watcher=$!
e2e_wait_for 5 "the watcher's first look at the well" test -s "$E2E_DIR/sideways.txt"
e2e_hold Left 1500
wait "$watcher"
sed 's/^/      /' "$E2E_DIR/sideways.txt"
# A line whose first column is one left of the line before it is a move; a fall step
# between the first move and the last takes two updates in which no move is made.
read -r moves falls span < <(awk 'NR > 1 && $2 == col - 1 { if (!n++) first = $1; last = $1; f_at_last = f }
  NR > 1 && n && $4 == row + 1 { f++ } { col = $2; row = $4 } END { print n + 0, f_at_last + 0, last - first }' \
  "$E2E_DIR/sideways.txt")
e2e_expect "moves >= 5" "only $moves moves seen while Left was held (see $E2E_DIR/sideways.txt)"
updates=$((8 * (moves - 1) + 2 * falls))
side_rate=$(awk -v u="$updates" -v ms="$span" 'BEGIN { printf "%.1f", u * 1000 / ms }')
e2e_log "  $moves moves and $falls fall steps between them, $span ms from the first move to the last: $updates updates, $side_rate a second"
awk -v r="$side_rate" -v lo="$lowest_rate" -v hi="$highest_rate" 'BEGIN { exit !(r >= lo && r <= hi) }' ||
  e2e_fail "the sideways repeat gives $side_rate updates a second, not between $lowest_rate and $highest_rate"
e2e_ok "the sideways repeat runs at $side_rate updates a second"
