#!/usr/bin/env bash
# A save that cannot be written, with the real program run as the player (the user
# running the test, or nobody when that is root): the working folder (mode 0555) and
# highs.dat (0444) are the player's, but closed to writing. A game's entry then shows on
# the high-score screen in its place, with "The score could not be saved: Permission
# denied" in one centred line under the rows, and highs.dat is left as it was. Once the
# folder and the file are writable again, in the same run of the game, the next save
# writes the kept entry with the new one, and the line is gone. Prints where the line
# was drawn and the time from Return to the game-over screen of each save.
#
# Usage: failed_save_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

bg=$E2E_REF/background.png
e2e_use_player
highs=$E2E_WORK/highs.dat
readonly line_y=440 reason="Permission denied"
readonly line_text="The score could not be saved: $reason"

is_name_entry() {
  (($(e2e_text_pixels "$1" "$bg" 108 50 430 42) > 300 && $(e2e_text_pixels "$1" "$bg" 20 200 128 8) > 100))
}
# The name entry's caret after N characters, at x 150 + 8 * N, and nowhere else on its line.
caret_at() {
  (($(e2e_text_pixels "$2" "$bg" $((150 + 8 * $1)) 198 1 2) == 2 && $(e2e_text_pixels "$2" "$bg" 140 198 300 2) == 2))
}
# Text of the small font below the rows, from y 430 to the bottom edge.
below_rows() { e2e_text_pixels "$1" "$bg" 0 430 640 50; }

# open_high_scores NAME: 3 in the menu, the high-score screen with its rows; leaves its
# screenshot in shot_NAME.png and returns to the menu with a key.
open_high_scores() {
  e2e_hold 3 100
  e2e_wait_until "the high-score screen ($1)" 10 e2e_is_high_scores
  cp "$E2E_LAST_SHOT" "$E2E_DIR/shot_$1.png"
  e2e_type space
  e2e_wait_until "the menu after the high scores ($1)" 10 e2e_is_menu
}

# play_and_store NAME: a game, ended at once with Esc (score 0); the name typed at the
# name entry and stored with Return; N on the game-over screen. Sets stored_ms, the time
# from Return to the game-over screen.
play_and_store() {
  local name=$1 letters start
  e2e_hold 1 100
  e2e_wait_until "a play frame ($name)" 10 e2e_is_play_frame
  e2e_hold Escape 100
  e2e_wait_until "the name entry ($name)" 15 is_name_entry
  read -ra letters <<<"$(sed 's/./& /g' <<<"$name")"
  e2e_type "${letters[@]}"
  e2e_wait_until "the name $name typed" 5 caret_at "${#name}"
  start=$(e2e_now_ms)
  e2e_hold Return 150
  e2e_wait_until "the game-over screen ($name)" 15 e2e_is_game_over
  stored_ms=$(($(e2e_now_ms) - start))
  e2e_hold n 100
  e2e_wait_until "the menu ($name)" 10 e2e_is_menu
}

# A table of negative scores, so that a game of score 0 earns place 3 (and then 4).
e2e_write_highs A 10 B 9 C -1 D -2 E -3
e2e_give_to_player "$highs"
chmod 444 "$highs"
chmod 555 "$E2E_WORK"
before=$(cat "$highs")

e2e_start_command "$E2E_WORK" "${E2E_AS_PLAYER[@]}" \
  env HOME="$E2E_DIR/home" ALSA_CONFIG_PATH="$E2E_DIR/asound.conf" "$E2E_BIN"
e2e_log "game started as $E2E_PLAYER in a folder of mode $(stat -c %a "$E2E_WORK") with highs.dat of mode $(stat -c %a "$highs"), process $E2E_GAME_PID"
e2e_accept_dialog
e2e_wait_until "the main menu" 10 e2e_is_menu

e2e_check "the high-score screen before any save: the file's rows, no line under them"
open_high_scores before
n=$(below_rows "$E2E_DIR/shot_before.png")
e2e_expect "n == 0" "text below the rows before any save: $n pixels"

e2e_check "a game's entry where it cannot be saved: the file unchanged"
play_and_store KEPT
failed_ms=$stored_ms
[[ $(cat "$highs") == "$before" ]] || e2e_fail "highs.dat was changed: $(cat "$highs")"
left=$(find "$E2E_WORK" -maxdepth 1 -name 'highs.dat.*' | wc -l)
e2e_expect "left == 0" "$left files beside highs.dat"
e2e_ok "highs.dat as it was; the game-over screen $failed_ms ms after Return"

e2e_check "the high-score screen: the kept entry at place 3 and the line \"$line_text\""
open_high_scores kept
shot=$E2E_DIR/shot_kept.png
# Places 1 and 2 as before; from place 3 on the rows moved down for the kept entry.
same=$(e2e_differing "$shot" 0 150 "$E2E_DIR/shot_before.png" 0 150 640 90)
moved=$(e2e_differing "$shot" 0 250 "$E2E_DIR/shot_before.png" 0 250 640 140)
e2e_expect "same == 0" "places 1 and 2 unchanged ($same pixels differ)"
e2e_expect "moved > 100" "places 3 to 5 changed by the entry ($moved pixels differ)"
read -r n left top right bottom <<<"$(e2e_text_box "$shot" "$bg" 0 430 640 50)"
e2e_log "the line: $n pixels in x $left-$right, y $top-$bottom"
# 8 pixels a character, centred: the text's width and place, within a glyph's blank columns.
width=$((8 * ${#line_text}))
x=$(((640 - width) / 2))
e2e_expect "n > 200" "the line's pixels"
e2e_expect "left >= x && left <= x + 2 && right >= x + width - 4 && right < x + width" \
  "the line spans x $left-$right for ${#line_text} characters from x $x"
e2e_expect "top >= line_y && bottom <= line_y + 7" "the line lies in y $top-$bottom, one line of the small font from y $line_y"
e2e_expect "$(e2e_text_pixels "$shot" "$bg" 0 390 640 40) == 0" "nothing between the rows and the line"

e2e_check "the folder and highs.dat writable again: the next save writes the kept entry with the new one"
chmod 755 "$E2E_WORK"
chmod 644 "$highs"
play_and_store NEXT
expected=$'A\n10\nB\n9\nKEPT\n0\nNEXT\n0\nC\n-1'
[[ $(cat "$highs") == "$expected" ]] || e2e_fail "highs.dat after the save: $(cat "$highs" | tr '\n' ' ')"
e2e_ok "highs.dat holds KEPT at place 3 and NEXT at place 4; the game-over screen $stored_ms ms after Return"
open_high_scores saved
n=$(below_rows "$E2E_DIR/shot_saved.png")
e2e_expect "n == 0" "the line is gone once the entry is saved ($n pixels below the rows)"

e2e_check "4 ends the program with exit status 0"
e2e_hold 4 100
e2e_wait_exit 10
e2e_log "figures: the line at x $left-$right, y $top-$bottom; game-over screen after Return: $failed_ms ms (failed save), $stored_ms ms (saved)"
