#!/usr/bin/env bash
# The main menu in a real window: its frame, title, entries and black version label
# where they belong, its looped music recorded through ALSA's file plugin; 2 opens the
# help page and any key returns; 3 shows a prepared highs.dat; a 3 still held when the
# help page closes opens the high scores in the same pass; 4 ends the program with exit
# status 0.
#
# Usage: menu_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

bg=$E2E_REF/background.png

# Five places, then a sixth pair that the screen does not show. "50%s" must be drawn
# as it stands, never read as a format.
e2e_write_highs ALICE 5000 BO 4000 CHARLIE 3000 D 2000 "50%s" 1000 ZED 1

# e2e_expect_sound WHAT: sound in the recording after this moment.
expect_sound() {
  local from found
  from=$(e2e_audio_size)
  found=$(e2e_wait_sound "$from" 10) || e2e_fail "$1: no sound recorded after byte $from within 10 s"
  e2e_ok "$1: sound recorded between bytes $from and $found"
}

check_help() {
  local shot=$1 y i
  e2e_check "the help page: title, story, controls and their frame where the page puts them ($shot)"
  e2e_expect_text_at "\"!HELP!\" at (250, 30)" "$shot" "$bg" 250 30 140 42 200
  e2e_expect_no_text "left of the title" "$shot" "$bg" 150 20 100 60
  local story=(55 71 50 69 74 68 51)  # characters of the seven lines of the story
  for i in "${!story[@]}"; do
    y=$((100 + 20 * i))
    E2E_TOP_SLACK=2 e2e_expect_text_at "story line $((i + 1)) at (30, $y), ${story[$i]} characters" "$shot" "$bg" 30 "$y" $((story[i] * 8)) 8 $((story[i] * 5))
    e2e_expect_no_text "nothing beside it" "$shot" "$bg" 0 "$y" 30 20
    e2e_expect_no_text "nothing after its end" "$shot" "$bg" $((30 + story[i] * 8)) "$y" $((610 - story[i] * 8)) 8
    e2e_expect_no_text "nothing below it" "$shot" "$bg" 0 $((y + 8)) 640 12
  done
  e2e_expect_text_at "\"CONTROLS:\" at (30, 260)" "$shot" "$bg" 30 260 72 8 60
  e2e_expect_no_text "nothing after it" "$shot" "$bg" 102 260 538 8
  e2e_expect_text "frame of the controls, top edge y 280, x 25-570" "$shot" "$bg" 25 280 546 1 540
  e2e_expect_text "bottom edge y 365" "$shot" "$bg" 25 365 546 1 540
  e2e_expect_text "left edge x 25" "$shot" "$bg" 25 280 1 86 84
  e2e_expect_text "right edge x 570" "$shot" "$bg" 570 280 1 86 84
  # Characters of the two entries of each control line; the second starts at x 310.
  local first=(29 22 29 13) second=(31 14 31 17)
  for i in 0 1 2 3; do
    y=$((290 + 20 * i))
    E2E_MARGIN=4 e2e_expect_text_at "control line $((i + 1)), first entry at (30, $y)" "$shot" "$bg" 30 "$y" $((first[i] * 8)) 8 $((first[i] * 5))
    e2e_expect_no_text "the spaces between its entries" "$shot" "$bg" $((30 + first[i] * 8)) "$y" $((280 - first[i] * 8)) 8
    e2e_expect_text_at "its second entry at (310, $y)" "$shot" "$bg" 310 "$y" $((second[i] * 8)) 8 $((second[i] * 5))
    e2e_expect_no_text "nothing after it inside the frame" "$shot" "$bg" $((310 + second[i] * 8)) "$y" $((260 - second[i] * 8)) 8
  done
  e2e_expect_no_text "nothing below the frame" "$shot" "$bg" 0 367 640 113
}

check_high_scores() {
  local shot=$1 i y
  e2e_check "the high-score screen shows highs.dat: places at x 20, names at x 80, scores at x 305 ($shot)"
  e2e_expect_text_at "\"!HIGH SCORE!\" at (180, 30)" "$shot" "$bg" 180 30 300 42 300
  e2e_expect_no_text "left of it" "$shot" "$bg" 0 20 180 55
  e2e_expect_text_at "\"TOP 5\" at (240, 80)" "$shot" "$bg" 240 80 150 42 150
  e2e_expect_no_text "left of it" "$shot" "$bg" 190 76 50 50
  local names=(ALICE BO CHARLIE D "50%s")
  for i in 0 1 2 3 4; do
    y=$((150 + 50 * i))
    e2e_expect_text_at "place \"$((i + 1)):\" at (20, $y)" "$shot" "$bg" 20 "$y" 45 42 60
    e2e_expect_no_text "before the place" "$shot" "$bg" 0 "$y" 20 45
    e2e_expect_text_at "name \"${names[$i]}\" at (80, $y)" "$shot" "$bg" 80 "$y" 20 42 30
    e2e_expect_no_text "between the place and the name" "$shot" "$bg" 72 "$y" 8 45
    e2e_expect_text_at "its score at (305, $y)" "$shot" "$bg" 305 "$y" 20 42 30
    e2e_expect_no_text "between the name and the score" "$shot" "$bg" 290 "$y" 15 45
  done
  # The widths of the names tell them apart: "D" is one glyph, "CHARLIE" seven and
  # "50%s" four, drawn as they stand.
  e2e_expect_no_text "\"D\" is one glyph" "$shot" "$bg" 112 300 178 45
  e2e_expect_text "\"CHARLIE\" reaches far right" "$shot" "$bg" 200 250 50 42 30
  e2e_expect_text "\"50%s\": its fourth glyph" "$shot" "$bg" 145 350 35 42 30
  e2e_expect_no_text "\"50%s\": nothing after it" "$shot" "$bg" 190 350 100 45
  e2e_expect_no_text "the sixth pair of the file is not shown" "$shot" "$bg" 0 395 640 85
}

e2e_start_game
e2e_accept_dialog
e2e_wait_until "the main menu" 10 e2e_is_menu
menu_audio=$(e2e_audio_size)
e2e_check_menu "$E2E_LAST_SHOT"

e2e_check "the menu plays its music"
expect_sound "menu music"

e2e_check "2 opens the help page; the music goes on under it"
e2e_hold 2 100
e2e_wait_until "the help page" 5 e2e_is_help
check_help "$E2E_LAST_SHOT"
expect_sound "music under the help page"

e2e_check "any key (space) returns to the menu"
e2e_type space
e2e_wait_until "the menu after the help page" 5 e2e_is_menu
e2e_ok "back in the menu ($E2E_LAST_SHOT)"

e2e_check "3 opens the high-score screen with the prepared highs.dat"
e2e_hold 3 100
e2e_wait_until "the high-score screen" 5 e2e_is_high_scores
check_high_scores "$E2E_LAST_SHOT"
expect_sound "music under the high-score screen"
e2e_type space
e2e_wait_until "the menu after the high scores" 5 e2e_is_menu
e2e_ok "any key returns to the menu ($E2E_LAST_SHOT)"

e2e_check "a 3 pressed on the help page closes it and, still held, opens the high scores in the same pass"
e2e_hold 2 100
e2e_wait_until "the help page" 5 e2e_is_help
e2e_hold 3 250
# Released by now: only the menu's test in the pass that the help page returned to can
# have seen it held.
e2e_wait_until "the high-score screen after 3 on the help page" 5 e2e_is_high_scores
e2e_ok "high scores shown ($E2E_LAST_SHOT)"
e2e_type space
e2e_wait_until "the menu" 5 e2e_is_menu

e2e_check "the music loops: there is sound after the tune's length (${E2E_MUSIC_SECONDS} s) has been played"
tune_bytes=$(awk -v s="$E2E_MUSIC_SECONDS" -v r="$E2E_AUDIO_RATE" 'BEGIN { printf "%d", s * r }')
e2e_wait_audio $((menu_audio + tune_bytes + E2E_AUDIO_RATE)) 30
loud=$(e2e_audio_loud $((menu_audio + tune_bytes)) $((menu_audio + tune_bytes + E2E_AUDIO_RATE)))
e2e_expect "loud > 1000" "only $loud samples of sound in the second after the tune's end"
e2e_ok "$loud samples of sound in the second after the first run of the tune"

e2e_check "4 ends the program with exit status 0"
e2e_hold 4 100
e2e_wait_exit 10
