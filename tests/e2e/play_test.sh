#!/usr/bin/env bash
# A game played in a real window: the graphics-mode dialog accepted with Return, a game
# started from the menu, the frame checked against the datafile's pictures (the well,
# the piece at the spawn, the preview, the HUD texts, the colours), a piece moved one
# column left and dropped with Down until it lands, with its landing sound recorded, a
# pause of a few seconds that holds the piece and the timer, and the program ended
# cleanly through the game-over screen and the menu.
#
# Usage: play_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# The piece cells of a well map: block sprites of any colour.
piece_cells() { e2e_cells "$1" 01234; }

lowest_row() { awk 'NF == 2 && $2 > m { m = $2 } END { print m + 0 }' <<<"$1"; }

# A well map whose falling piece differs from the cells given.
piece_moved_from() {
  local map
  map=$(e2e_well_map "$2")
  [[ $(piece_cells "$map") != "$1" ]]
}

# A well map with settled blocks in it.
has_settled() {
  local map
  map=$(e2e_well_map "$1")
  [[ $map == *'#'* ]]
}

e2e_start_game
e2e_accept_dialog
e2e_wait_until "the main menu" 10 e2e_is_menu
e2e_ok "the menu is shown ($E2E_LAST_SHOT)"

e2e_check "1, held 0.1 s in the menu, starts a game"
e2e_hold 1 100
game_started_audio=$(e2e_audio_size)
e2e_wait_until "the first frame of the game" 10 e2e_is_play_frame
spawn_shot=$E2E_LAST_SHOT
e2e_ok "a play frame is shown ($spawn_shot)"

frame=$E2E_REF/frame.png
# ---------------------------------------------- the pictures and their colours
e2e_check "colours: the screen shows the datafile's pictures with red and blue where they belong"
# Parts of the screen that only the background and the well picture cover in a frame.
regions=("200 20 $E2E_WELL_W 20" "0 300 200 180" "440 240 200 150" "200 440 $E2E_WELL_W 40")
sensitive=0
for region in "${regions[@]}"; do
  # shellcheck disable=SC2086
  set -- $region
  n=$(e2e_red_blue_pixels "$frame" "$@")
  sensitive=$((sensitive + n))
  bad=$(e2e_differing "$spawn_shot" "$1" "$2" "$frame" "$1" "$2" "$3" "$4")
  e2e_expect "bad * 100 <= $3 * $4" "region x $1, y $2, ${3}x$4: $bad pixels differ from the pictures by more than $E2E_TOL steps (red and blue exchanged?)"
done
e2e_expect "sensitive >= 200" "the pictures have only $sensitive pixels whose red and blue differ: the check cannot see an exchange"
# The same screen against the pictures with red and blue exchanged must differ.
convert "$frame" -separate -swap 0,2 -combine "$E2E_REF/frame-swapped.png"
swapped=0
for region in "${regions[@]}"; do
  # shellcheck disable=SC2086
  set -- $region
  n=$(e2e_differing "$spawn_shot" "$1" "$2" "$E2E_REF/frame-swapped.png" "$1" "$2" "$3" "$4")
  swapped=$((swapped + n))
done
e2e_expect "swapped >= 100" "the screen matches the pictures with red and blue exchanged as well: the check cannot tell them apart"
e2e_ok "background and well picture match the datafile within $E2E_TOL steps; with red and blue exchanged $swapped pixels would differ"

e2e_check "the well picture at (200, 20): its frame on screen as in the datafile"
bad=$(e2e_differing "$spawn_shot" 200 20 "$frame" 200 20 "$E2E_WELL_W" 20)
e2e_expect "bad <= E2E_WELL_W * 20 / 100" "$bad pixels of the well picture's top edge differ from the picture"
bad=$(e2e_differing "$spawn_shot" 200 440 "$frame" 200 440 "$E2E_WELL_W" $((E2E_WELL_H - 420)))
e2e_expect "bad <= E2E_WELL_W * (E2E_WELL_H - 420) / 100" "$bad pixels of the well picture's bottom edge differ"
bad=$(e2e_differing "$spawn_shot" 200 40 "$frame" 200 40 20 400)
e2e_expect "bad <= 80" "$bad pixels of the well picture's left edge differ"
bad=$(e2e_differing "$spawn_shot" 420 40 "$frame" 420 40 $((E2E_WELL_W - 220)) 400)
e2e_expect "bad <= 80" "$bad pixels of the well picture's right edge differ"
e2e_ok "the well picture stands at (200, 20) with its own colours"

# ---------------------------------------------------- the pieces at the start
e2e_check "the falling piece at the spawn: pivot cell x 300, y 60 (column 4, row 1), the rest of the well empty"
map=$(e2e_well_map "$spawn_shot")
e2e_show_map "$map"
cells=$(piece_cells "$map")
colours=$(e2e_cell_chars "$map" 01234)
[[ $(wc -l <<<"$cells") -eq 4 && ${#colours} -eq 1 ]] ||
  e2e_fail "the well should show 4 blocks of one block sprite, it shows: $map ($spawn_shot)"
[[ $(e2e_cell_chars "$map" '#?') == "" ]] || e2e_fail "the new well holds more than the piece: $map ($spawn_shot)"
shape=$(e2e_shape_at "$cells" 4 1) || e2e_fail "the blocks are no shape in rotation 0 with its pivot in column 4, row 1: $(tr '\n' ';' <<<"$cells")"
e2e_ok "shape $shape in block sprite $colours, pivot at (300, 60)"

e2e_check "the preview at (450, 120) shows the next piece (pivot at (490, 160))"
preview=$(e2e_preview_map "$spawn_shot")
e2e_show_map "$preview"
next_cells=$(piece_cells "$preview")
next_colour=$(e2e_cell_chars "$preview" 01234)
[[ ${#next_colour} -eq 1 && $(e2e_cell_chars "$preview" '#?') == "" ]] ||
  e2e_fail "the preview should hold one piece of one block sprite on the background: $preview ($spawn_shot)"
next_shape=$(e2e_shape_at "$next_cells" 2 2) || e2e_fail "the preview holds no shape in rotation 0 around (490, 160): $preview"
e2e_ok "next piece: shape $next_shape in block sprite $next_colour"

# ------------------------------------------------------------------ a move left
e2e_check "Left held 60 ms moves the piece one column left"
e2e_shot before-left
before=$(piece_cells "$(e2e_well_map "$E2E_LAST_SHOT")")
[[ -n $before && $(lowest_row "$before") -le 14 ]] || e2e_fail "the piece is not high in the well any more: $(tr '\n' ';' <<<"$before") ($E2E_LAST_SHOT)"
e2e_hold Left 60
e2e_wait_until "the piece to move" 3 piece_moved_from "$before"
after=$(piece_cells "$(e2e_well_map "$E2E_LAST_SHOT")")
if [[ $after == "$(e2e_shift_cells "$before" -1 0)" ]]; then
  e2e_ok "one column left ($E2E_LAST_SHOT)"
elif [[ $after == "$(e2e_shift_cells "$before" -1 1)" ]]; then
  e2e_ok "one column left, and one row down by a fall step meanwhile ($E2E_LAST_SHOT)"
else
  e2e_fail "after Left the piece covers $(tr '\n' ';' <<<"$after"), before $(tr '\n' ';' <<<"$before") ($E2E_LAST_SHOT)"
fi
moved=$after

# ---------------------------------------------------------------------- the drop
e2e_check "the menu music stopped when the game started: the last half second recorded is silence"
e2e_wait_audio $((game_started_audio + E2E_AUDIO_RATE)) 10
now=$(e2e_audio_size)
loud=$(e2e_audio_loud $((now - E2E_AUDIO_RATE / 2)) "$now")
e2e_expect "loud == 0" "$loud samples of sound in the last half second before the landing test"
e2e_ok "silence at bytes $((now - E2E_AUDIO_RATE / 2)) to $now"

e2e_check "Down held drops the piece; it lands at the bottom and the next piece enters at the spawn"
before_landing_audio=$(e2e_audio_size)
xdotool keydown Down
# Released as soon as the piece reaches the two bottom rows, so that it lands at the
# normal speed and the next piece is seen where it enters.
deadline=$(($(e2e_now_ms) + 5000))
until e2e_well_bottom_busy; do
  (($(e2e_now_ms) < deadline)) || { xdotool keyup Down; e2e_fail "the piece did not reach the bottom rows within 5 s with Down held"; }
done
xdotool keyup Down
e2e_shot down-released
e2e_ok "Down released with the piece in the bottom rows ($E2E_LAST_SHOT)"
e2e_wait_until "the piece to land" 6 has_settled
landed_shot=$E2E_LAST_SHOT
landed_audio=$(e2e_audio_size)
map=$(e2e_well_map "$landed_shot")
e2e_show_map "$map"
settled=$(e2e_cells "$map" '#')
drop=$((19 - $(lowest_row "$moved")))
[[ $settled == "$(e2e_shift_cells "$moved" 0 "$drop" | sort -k2,2n -k1,1n)" ]] ||
  e2e_fail "the settled blocks $(tr '\n' ';' <<<"$settled") are not the piece $(tr '\n' ';' <<<"$moved") moved down to row 19 ($landed_shot)"
e2e_ok "the piece lies on the floor in the settled-block picture"
new_cells=$(piece_cells "$map")
new_colour=$(e2e_cell_chars "$map" 01234)
[[ $new_colour == "$next_colour" ]] || e2e_fail "the new piece is in block sprite '$new_colour', the preview showed '$next_colour' ($landed_shot)"
if new_shape=$(e2e_shape_at "$new_cells" 4 1); then
  e2e_ok "the new piece (shape $new_shape, as the preview showed) is at the spawn"
else
  new_shape=""
  for fallen in 1 2 3; do
    new_shape=$(e2e_shape_at "$new_cells" 4 $((1 + fallen))) && break
  done
  [[ -n $new_shape ]] || e2e_fail "the new piece $(tr '\n' ';' <<<"$new_cells") is not at the spawn ($landed_shot)"
  e2e_ok "the new piece (shape $new_shape) entered at the spawn column and has fallen $fallen rows by the time of the screenshot"
fi
[[ $new_shape == "$next_shape" ]] || e2e_fail "the new piece is shape $new_shape, the preview showed shape $next_shape"
[[ $(e2e_cell_chars "$map" '?') == "" ]] || e2e_fail "the well shows something unknown: $map"
preview=$(e2e_preview_map "$landed_shot")
e2e_shape_at "$(piece_cells "$preview")" 2 2 >/dev/null || e2e_fail "the preview shows no next piece: $preview"
e2e_ok "the preview shows a new next piece"

sleep 0.3 # a time of the rule: 18 updates after the landing, in which the settled blocks must stay
e2e_shot after-landing
[[ $(e2e_cells "$(e2e_well_map "$E2E_LAST_SHOT")" '#') == "$settled" ]] ||
  e2e_fail "the settled blocks did not stay where they landed ($E2E_LAST_SHOT)"
e2e_ok "the landed blocks stay at the bottom ($E2E_LAST_SHOT)"

# ---------------------------------------------------------------------- the pause
# "PAUSED" in the title font at (440, 400), over the background.
shows_paused() { (($(e2e_text_pixels "$1" "$frame" 440 400 200 45) >= 200)); }
shows_no_paused() { ! shows_paused "$1"; }

pause_seconds=6
e2e_check "P pauses the game: \"PAUSED\" shows and the piece stands still for $pause_seconds s"
e2e_hold p 100
e2e_wait_until "\"PAUSED\"" 5 shows_paused
e2e_expect_text_at "\"PAUSED\" at (440, 400)" "$E2E_LAST_SHOT" "$frame" 440 400 200 42 200
paused=$(piece_cells "$(e2e_well_map "$E2E_LAST_SHOT")")
[[ $(wc -l <<<"$paused") -eq 4 ]] || e2e_fail "no falling piece in the paused frame ($E2E_LAST_SHOT)"
sleep "$pause_seconds" # the rule's own time: the piece stands still for that long
e2e_shot paused-still
shows_paused "$E2E_LAST_SHOT" || e2e_fail "\"PAUSED\" went away during the pause ($E2E_LAST_SHOT)"
[[ $(piece_cells "$(e2e_well_map "$E2E_LAST_SHOT")") == "$paused" ]] ||
  e2e_fail "the piece moved during the pause ($E2E_LAST_SHOT)"
e2e_ok "still paused after $pause_seconds s, the piece where it stood ($E2E_LAST_SHOT)"

# The timer stops with the pause: on resuming, the piece falls at most the one row that
# was due, then one every 61 updates (1017 ms). A timer left running would have stored
# $pause_seconds s of updates, and the piece would drop about $pause_seconds rows at once.
e2e_check "P again resumes: the piece has fallen at most one row, and one more per 1017 ms since"
resumed_ms=$(e2e_now_ms)
e2e_hold p 100
e2e_wait_until "the pause to end" 5 shows_no_paused
elapsed=$(($(e2e_now_ms) - resumed_ms))
allowed=$((1 + elapsed * 60 / 61000))
resumed=$(piece_cells "$(e2e_well_map "$E2E_LAST_SHOT")")
fallen=""
for rows in $(seq 0 "$allowed"); do
  [[ $resumed == "$(e2e_shift_cells "$paused" 0 "$rows")" ]] && { fallen=$rows; break; }
done
[[ -n $fallen ]] || e2e_fail "$elapsed ms after P the piece covers $(tr '\n' ';' <<<"$resumed"); paused it covered $(tr '\n' ';' <<<"$paused"), and at most $allowed rows of fall were due ($E2E_LAST_SHOT)"
e2e_ok "$fallen rows fallen $elapsed ms after P, at most $allowed due ($E2E_LAST_SHOT)"

# ------------------------------------------------- the first frame's texts
e2e_check "the HUD texts in the text colour where the frame puts them"
e2e_expect_text_at "\"Score:\" at (20, 50)" "$spawn_shot" "$frame" 20 50 170 42 200
e2e_expect_text_at "the score \"0\" at (20, 100)" "$spawn_shot" "$frame" 20 100 45 42 50
e2e_expect_no_text "nothing after a one-digit score" "$spawn_shot" "$frame" 70 100 130 42
e2e_expect_text_at "\"Next:\" at (450, 50)" "$spawn_shot" "$frame" 450 50 190 42 150
e2e_expect_no_text "above and left of the texts" "$spawn_shot" "$frame" 0 0 200 50
e2e_expect_no_text "left of \"Next:\"" "$spawn_shot" "$frame" 440 40 10 60
# The lines of the 8-pixel font stand 10 pixels apart: a margin of 2 stays off the line above.
E2E_MARGIN=2 e2e_expect_text_at "\"Clear all lines(x)\" at (20, 200)" "$spawn_shot" "$frame" 20 200 144 8 150
E2E_MARGIN=2 E2E_TOP_SLACK=2 e2e_expect_text_at "\"powers left:0\" at (20, 210)" "$spawn_shot" "$frame" 20 210 112 8 100
E2E_MARGIN=2 e2e_expect_text_at "\"Clear bottom line(c)\" at (20, 250)" "$spawn_shot" "$frame" 20 250 160 8 150
E2E_MARGIN=2 E2E_TOP_SLACK=2 e2e_expect_text_at "\"powers left:0\" at (20, 260)" "$spawn_shot" "$frame" 20 260 112 8 100
e2e_expect_no_text "the small texts begin at x 20" "$spawn_shot" "$frame" 0 190 20 90
e2e_expect_no_text "the gap between y 218 and y 249" "$spawn_shot" "$frame" 0 219 200 30
e2e_expect_no_text "below the small texts" "$spawn_shot" "$frame" 0 269 200 211
e2e_expect_no_text "no \"PAUSED\"" "$spawn_shot" "$frame" 440 400 200 80

e2e_check "the landing sound is recorded: sound after byte $before_landing_audio, silence before it"
e2e_wait_audio $((landed_audio + E2E_AUDIO_RATE / 2)) 10
now=$(e2e_audio_size)
loud=$(e2e_audio_loud "$before_landing_audio" "$now")
e2e_expect "loud >= 1000" "only $loud samples of sound from the drop to the landing and half a second after"
quiet=$(e2e_audio_loud $((before_landing_audio - E2E_AUDIO_RATE / 2)) "$before_landing_audio")
e2e_expect "quiet == 0" "$quiet samples of sound in the half second before the drop"
e2e_ok "$loud samples of sound between bytes $before_landing_audio and $now"

# ------------------------------------------------------------------------- the end
e2e_check "Esc ends the game; without highs.dat a score of 0 goes to the game-over screen"
e2e_hold Escape 100
e2e_wait_until "the game-over screen" 15 e2e_is_game_over
e2e_check_game_over "$E2E_LAST_SHOT"
e2e_expect_text_at "score \"0\" at (50, 250)" "$E2E_LAST_SHOT" "$E2E_REF/background.png" 50 250 45 42 50
e2e_expect_no_text "nothing after a one-digit score" "$E2E_LAST_SHOT" "$E2E_REF/background.png" 100 250 300 42
[[ ! -e $E2E_WORK/highs.dat ]] || e2e_fail "a score of 0 wrote highs.dat"

e2e_check "N returns to the menu, 4 quits with exit status 0"
e2e_hold n 100
e2e_wait_until "the menu after the game" 10 e2e_is_menu
e2e_hold 4 100
e2e_wait_exit 10
