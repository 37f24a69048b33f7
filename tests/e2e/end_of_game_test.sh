#!/usr/bin/env bash
# The end of a game in a real window: 1 in the menu plays a game, Esc ends it, the
# screen fades to black, a qualifying score (the prepared highs.dat has a negative
# score in place 5) opens the name entry, a name typed with a correction is stored in
# highs.dat, the game-over screen shows the score, Y starts another game (whose score
# does not qualify), N returns to the menu, which is now silent, and 4 ends the program
# with exit status 0.
#
# Usage: end_of_game_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

bg=$E2E_REF/background.png
e2e_write_highs AMY 900 BEN 700 CAT 500 DAN 300 EVA -20

is_name_entry() {
  local title prompt
  title=$(e2e_text_pixels "$1" "$bg" 108 50 430 42)
  prompt=$(e2e_text_pixels "$1" "$bg" 20 200 128 8)
  ((title > 300 && prompt > 100))
}

# The screen is dark: well below the brightness the last play frame had.
is_dark() {
  awk -v m="$(e2e_mean "$1")" -v p="$play_brightness" 'BEGIN { exit !(m < p / 3) }'
}

# e2e_check_name SHOT LENGTH: the typed name has LENGTH characters of the 8-pixel font
# from x 150 on, and the caret stands after it, at x 150 + 8 * LENGTH, y 198 to 208.
check_name() {
  local shot=$1 n=$2 caret=$((150 + 8 * $2))
  if ((n > 0)); then
    E2E_MARGIN=4 e2e_expect_text_at "the name, $n characters from (150, 200)" "$shot" "$bg" 150 200 $((8 * n)) 8 $((6 * n))
  fi
  e2e_expect_text "the caret at x $caret, y 198-208" "$shot" "$bg" "$caret" 198 1 11 11
  e2e_expect_no_text "nothing above the caret's line" "$shot" "$bg" 150 190 200 8
  e2e_expect_no_text "nothing after the caret" "$shot" "$bg" $((caret + 1)) 198 $((200 - 8 * n)) 11
}

# caret_at N SHOT: the caret stands at x 150 + 8 * N, and nowhere else on its line.
caret_at() {
  local x=$((150 + 8 * $1)) at row
  at=$(e2e_text_pixels "$2" "$bg" "$x" 198 1 2)
  row=$(e2e_text_pixels "$2" "$bg" 140 198 300 2)
  ((at == 2 && row == 2))
}

play_one_game_until_esc() {
  e2e_wait_until "a play frame" 10 e2e_is_play_frame
  local map
  map=$(e2e_well_map "$E2E_LAST_SHOT")
  e2e_shape_at "$(e2e_cells "$map" 01234)" 4 1 >/dev/null || e2e_shape_at "$(e2e_cells "$map" 01234)" 4 2 >/dev/null ||
    e2e_fail "the new game shows no piece at the spawn: $map ($E2E_LAST_SHOT)"
  [[ $(e2e_cells "$map" '#') == "" ]] || e2e_fail "the new game's well is not empty: $map ($E2E_LAST_SHOT)"
  e2e_expect_text_at "the score \"0\" at (20, 100)" "$E2E_LAST_SHOT" "$E2E_REF/frame.png" 20 100 45 42 50
  e2e_expect_no_text "a one-digit score" "$E2E_LAST_SHOT" "$E2E_REF/frame.png" 70 100 130 42
  play_brightness=$(e2e_mean "$E2E_LAST_SHOT")
  e2e_ok "a new game with an empty well and its first piece at the spawn ($E2E_LAST_SHOT)"
  e2e_hold Escape 100
}

check_score_on_game_over() {
  e2e_check_game_over "$1"
  e2e_expect_text_at "the score \"0\" at (50, 250)" "$1" "$bg" 50 250 45 42 50
  e2e_expect_no_text "nothing after a one-digit score" "$1" "$bg" 100 250 300 42
}

e2e_start_game
e2e_accept_dialog
e2e_wait_until "the main menu" 10 e2e_is_menu
e2e_check "the menu plays its music before the first game"
found=$(e2e_wait_sound "$(e2e_audio_size)" 10) || e2e_fail "no music in the menu"
e2e_ok "music recorded up to byte $found"

# ------------------------------------------------------------------- first game
e2e_check "1 plays a game; Esc ends it and the screen fades to black"
e2e_hold 1 100
play_one_game_until_esc
e2e_wait_until "the fade to darken the screen" 5 is_dark
e2e_ok "the screen is dark ($E2E_LAST_SHOT, brightness $(e2e_mean "$E2E_LAST_SHOT"), the play frame had $play_brightness)"

e2e_check "score 0 beats the -20 of place 5: the name entry opens (the 1 still queued ends the wait after the fade)"
e2e_wait_until "the name entry" 10 is_name_entry
shot=$E2E_LAST_SHOT
e2e_expect_text_at "\"!NEW HIGH SCORE!\" at (108, 50)" "$shot" "$bg" 108 50 430 42 400
e2e_expect_no_text "left of it" "$shot" "$bg" 60 40 48 60
e2e_expect_text_at "\"Enter your name:\" at (20, 200)" "$shot" "$bg" 20 200 128 8 100
e2e_expect_no_text "left of it" "$shot" "$bg" 0 190 20 30
check_name "$shot" 0

e2e_check "typing A B X shows \"ABX\" with the caret after it"
e2e_type A B X
e2e_wait_until "the caret after three characters" 5 caret_at 3
check_name "$E2E_LAST_SHOT" 3

e2e_check "Backspace removes the X: two characters, the caret after them"
e2e_type BackSpace
e2e_wait_until "the caret after two characters" 5 caret_at 2
check_name "$E2E_LAST_SHOT" 2

e2e_check "C makes it \"ABC\"; Enter held stores it"
e2e_type C
e2e_wait_until "the caret after three characters" 5 caret_at 3
check_name "$E2E_LAST_SHOT" 3
e2e_hold Return 150
e2e_wait_until "the game-over screen" 10 e2e_is_game_over
over_shot=$E2E_LAST_SHOT

e2e_check "highs.dat holds 10 lines: places 1 to 4 as they were, \"ABC\" with 0 in place 5"
expected=$'AMY\n900\nBEN\n700\nCAT\n500\nDAN\n300\nABC\n0'
actual=$(cat "$E2E_WORK/highs.dat")
[[ $actual == "$expected" ]] || e2e_fail "highs.dat holds:
$actual
expected:
$expected"
lines=$(wc -l <"$E2E_WORK/highs.dat")
e2e_expect "lines == 10" "highs.dat has $lines line ends"
e2e_ok "highs.dat: $(tr '\n' ' ' <"$E2E_WORK/highs.dat")"

check_score_on_game_over "$over_shot"

# ------------------------------------------------------------------ second game
e2e_check "Y starts another game; Esc ends it; 0 does not beat the 0 now in place 5, so the game-over screen follows"
e2e_hold y 100
play_one_game_until_esc
e2e_wait_until "the fade to darken the screen" 5 is_dark
e2e_ok "the screen is dark ($E2E_LAST_SHOT)"
e2e_wait_until "the game-over screen" 10 e2e_is_game_over
check_score_on_game_over "$E2E_LAST_SHOT"
[[ $(cat "$E2E_WORK/highs.dat") == "$expected" ]] || e2e_fail "the second game changed highs.dat"
e2e_ok "highs.dat is unchanged"

# ------------------------------------------------------------- back to the menu
e2e_check "N returns to the menu, which is silent now: the music is not started again"
e2e_hold n 100
e2e_wait_until "the menu" 10 e2e_is_menu
e2e_check_menu "$E2E_LAST_SHOT"
from=$(e2e_audio_size)
e2e_wait_audio $((from + 2 * E2E_AUDIO_RATE)) 20
loud=$(e2e_audio_loud "$from" $((from + 2 * E2E_AUDIO_RATE)))
e2e_expect "loud == 0" "$loud samples of sound in the two seconds of sound written after the return to the menu"
e2e_ok "silence in bytes $from to $((from + 2 * E2E_AUDIO_RATE)) while the menu shows"
e2e_shot menu-silent
e2e_is_menu "$E2E_LAST_SHOT" || e2e_fail "the menu is no longer shown at the end of the silence ($E2E_LAST_SHOT)"

e2e_check "4 ends the program with exit status 0"
e2e_hold 4 100
e2e_wait_exit 10
