#!/usr/bin/env bash
# highs.dat as an ordinary player's machine may have it, with the real program run as
# that player (the user running the test, or nobody when that is root): a FIFO and a directory in its place, files of 200 MB (one line,
# NUL bytes, many lines), a file the player may not write, a link to a scores file
# elsewhere and a folder that takes no new file. The high-score screen comes up within
# 3 s every time, the game stays under 100 MB resident, games end without waiting, and
# each save lands where it belongs or, where it may not, nowhere. Prints the time to the
# screen and the peak resident memory for the large files.
#
# Usage: scores_file_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

bg=$E2E_REF/background.png
e2e_use_player
highs=$E2E_WORK/highs.dat
mb=$((1024 * 1024))

# The high-score screen: its title; rows when the place numbers are drawn.
is_high_score_screen() { (($(e2e_text_pixels "$1" "$bg" 180 30 300 42) > 300)); }
has_rows() { (($(e2e_text_pixels "$1" "$bg" 20 150 45 240) > 200)); }

is_name_entry() {
  local title prompt
  title=$(e2e_text_pixels "$1" "$bg" 108 50 430 42)
  prompt=$(e2e_text_pixels "$1" "$bg" 20 200 128 8)
  ((title > 300 && prompt > 100))
}

peak_resident_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$E2E_GAME_PID/status"; }

# A file of the player's own.
players() { e2e_give_to_player "$@"; }

# open_high_scores WHAT ROWS: 3 in the menu; the screen must be up within 3 s, with rows
# (yes) or without (no); any key returns to the menu. Sets shown_ms.
open_high_scores() {
  local what=$1 rows=$2 start
  e2e_check "$what: the high-score screen within 3 s, rows: $rows"
  start=$(e2e_now_ms)
  e2e_hold 3 100
  e2e_wait_until "the high-score screen ($what)" 3 is_high_score_screen
  shown_ms=$(($(e2e_now_ms) - start))
  e2e_expect "shown_ms <= 3000" "$what: the screen took $shown_ms ms"
  if [[ $rows == yes ]]; then
    has_rows "$E2E_LAST_SHOT" || e2e_fail "$what: no rows on the screen ($E2E_LAST_SHOT)"
  else
    ! has_rows "$E2E_LAST_SHOT" || e2e_fail "$what: rows drawn from something that is not a readable file ($E2E_LAST_SHOT)"
  fi
  e2e_ok "$what: shown after $shown_ms ms (with the screenshot's own time), peak resident $(peak_resident_kb) kB ($E2E_LAST_SHOT)"
  e2e_type space
  e2e_wait_until "the menu after the high scores ($what)" 5 e2e_is_menu
}

# caret_at N SHOT: the name entry's caret stands at x 150 + 8 * N, and nowhere else on its line.
caret_at() {
  local x=$((150 + 8 * $1))
  (($(e2e_text_pixels "$2" "$bg" "$x" 198 1 2) == 2 && $(e2e_text_pixels "$2" "$bg" 140 198 300 2) == 2))
}

# play_to_the_end WHAT NAME: 1 plays a game, Esc ends it; the name entry must come within
# 15 s (when NAME is given; the name is typed and Return stores it) and the game-over
# screen after it; N returns to the menu.
play_to_the_end() {
  local what=$1 name=${2:-}
  e2e_check "$what: a game ends at once, nothing waits"
  e2e_hold 1 100
  e2e_wait_until "a play frame ($what)" 10 e2e_is_play_frame
  e2e_hold Escape 100
  if [[ -n $name ]]; then
    e2e_wait_until "the name entry ($what)" 15 is_name_entry
    local letters
    read -ra letters <<<"$(sed 's/./& /g' <<<"$name")"
    e2e_type "${letters[@]}"
    e2e_wait_until "the name typed, the caret after its ${#name} characters ($what)" 5 caret_at "${#name}"
    e2e_hold Return 150
  fi
  e2e_wait_until "the game-over screen ($what)" 15 e2e_is_game_over
  e2e_hold n 100
  e2e_wait_until "the menu ($what)" 10 e2e_is_menu
  e2e_ok "$what: the game ended and the menu is back"
}

rm -f "$highs"
mkfifo "$highs"
players "$highs"
e2e_start_command "$E2E_WORK" "${E2E_AS_PLAYER[@]}" \
  env HOME="$E2E_DIR/home" ALSA_CONFIG_PATH="$E2E_DIR/asound.conf" "$E2E_BIN"
e2e_log "game started as $E2E_PLAYER, process $E2E_GAME_PID"
e2e_accept_dialog
e2e_wait_until "the main menu" 10 e2e_is_menu

# ------------------------------------------------------------- not a regular file
open_high_scores "a FIFO" no
play_to_the_end "a FIFO"
[[ -p $highs ]] || e2e_fail "the FIFO was replaced"
rm -f "$highs"
mkdir "$highs"
players "$highs"
open_high_scores "a directory" no
[[ -d $highs ]] && [[ -z $(ls -A "$highs") ]] || e2e_fail "the directory was changed"
rmdir "$highs"

# ------------------------------------------------------------------ 200 MB files
figures=()
big() {
  local what=$1
  shift
  "$@" >"$highs"
  players "$highs"
  open_high_scores "$what" yes
  figures+=("$what: shown after $shown_ms ms")
}
big "200 MB, one line" bash -c "head -c $((200 * mb)) /dev/zero | tr '\\0' x"
big "200 MB of NUL bytes" head -c $((200 * mb)) /dev/zero
big "200 MB of many lines" bash -c "yes \$'name\\n-5' | head -c $((200 * mb))"
peak=$(peak_resident_kb)
e2e_log "large files: ${figures[*]}; peak resident memory of the game ${peak} kB"
e2e_expect "peak < 100 * 1024" "the game's peak resident memory, $peak kB"
play_to_the_end "200 MB of many lines, then a save" NEW
expected=$'NEW\n0\nname\n-5\nname\n-5\nname\n-5\nname\n-5'
[[ $(cat "$highs") == "$expected" ]] || e2e_fail "highs.dat after the save: $(head -c 300 "$highs")"
e2e_ok "the 200 MB file is now the ten lines of the table"

# ---------------------------------------------------------- permissions and links
printf '%s\n' A 10 B 9 C 8 D 7 E -1 >"$highs"
players "$highs"
chmod 444 "$highs"
play_to_the_end "mode 0444" RO
[[ $(cat "$highs") == $'A\n10\nB\n9\nC\n8\nD\n7\nE\n-1' ]] || e2e_fail "a file the player may not write was changed: $(cat "$highs")"
[[ $(stat -c %a "$highs") == 444 ]] || e2e_fail "its mode is now $(stat -c %a "$highs")"
e2e_ok "left as it was, mode 444"
rm -f "$highs"

# The game keeps RO, which it could not save: it stands above D -1 here, and the next
# save writes it too.
mkdir "$E2E_WORK/elsewhere"
printf '%s\n' A 10 B 9 C 8 D -1 E -1 >"$E2E_WORK/elsewhere/scores.dat"
chmod 640 "$E2E_WORK/elsewhere/scores.dat"
players "$E2E_WORK/elsewhere" "$E2E_WORK/elsewhere/scores.dat"
ln -s elsewhere/scores.dat "$highs"
play_to_the_end "a link to a scores file elsewhere" LNK
[[ -L $highs && $(readlink "$highs") == elsewhere/scores.dat ]] || e2e_fail "highs.dat is no longer the link"
[[ $(cat "$E2E_WORK/elsewhere/scores.dat") == $'A\n10\nB\n9\nC\n8\nRO\n0\nLNK\n0' ]] ||
  e2e_fail "the file the link leads to: $(cat "$E2E_WORK/elsewhere/scores.dat")"
[[ $(stat -c %a "$E2E_WORK/elsewhere/scores.dat") == 640 ]] || e2e_fail "its mode is now $(stat -c %a "$E2E_WORK/elsewhere/scores.dat")"
e2e_ok "the link stays, the file it leads to holds the entry and the one kept from mode 0444, mode 640"
rm -f "$highs"

printf '%s\n' A 10 B 9 C 8 D 7 E -1 >"$highs"
players "$highs"
inode=$(stat -c %i "$highs")
chmod 555 "$E2E_WORK"
play_to_the_end "a writable file in a folder that takes no new file" IN
chmod 755 "$E2E_WORK"
[[ $(cat "$highs") == $'A\n10\nB\n9\nC\n8\nD\n7\nIN\n0' ]] || e2e_fail "not saved in place: $(cat "$highs")"
[[ $(stat -c %i "$highs") == "$inode" ]] || e2e_fail "a new file, not the old one rewritten"
e2e_ok "saved in place, the same file"
left=$(find "$E2E_WORK" "$E2E_WORK/elsewhere" -maxdepth 1 -name '*.tmp' | wc -l)
e2e_expect "left == 0" "$left temporary files left"

e2e_check "4 ends the program with exit status 0"
e2e_hold 4 100
e2e_wait_exit 10
