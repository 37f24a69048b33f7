#!/usr/bin/env bash
# The Windows build under wine, in a folder the player may not write: tessora.exe runs as
# the player (the user running the test, or nobody when that is root, in a wine prefix of
# its own) in wine's virtual desktop, with its data folder %APPDATA%\Tessora (mode 0555)
# holding gamegfx.dat and a highs.dat of mode 0444, all the player's. A game's entry
# cannot be saved there:
# highs.dat stays as it was, and the high-score screen shows the entry at place 1 and
# "The score could not be saved: Permission denied" centred under the rows. Then the
# folder and the file are made writable, in the same run of the game, and the next game's
# save writes the kept entry with the new one (CR LF line ends); the line is gone. Prints
# the time each step took.
#
#   tests/e2e/wine_failed_save_test.sh [tessora-win64.zip [tessora.ico]]
#
# It uses the helpers of wine_test.sh (screenshots, keys, windows, the prefix's
# desktop); a failure keeps the screenshots and wine's output in
# wine-failed-save-failure/ beside the zip.
set -euo pipefail
# shellcheck source=tests/e2e/wine_test.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_test.sh"

readonly line_text="The score could not be saved: Permission denied"
readonly line_y=440
readonly first_name=kept second_name=next

# The player, and the command that runs a program as the player: as root, nobody with no
# groups (root passes every permission check); otherwise the user itself.
if [ "$(id -u)" -eq 0 ]; then
    player=nobody
    player_group=nogroup
    as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
    player=$(id -un)
    player_group=$(id -gn)
    as_player=()
fi
# wine names the user's folder (C:\users\NAME) after USER.
export USER=$player LOGNAME=$player

# The player's own wineserver goes with the test, and everything the test made.
cleanup() {
    set +e
    if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
        kill "$game_pid" 2>/dev/null
    fi
    if [ -n "$tmp" ] && [ -d "$tmp/prefix" ]; then
        timeout 30 "${as_player[@]}" wineserver -k 2>/dev/null
        timeout 30 "${as_player[@]}" wineserver -w 2>/dev/null
    fi
    local pid
    for pid in "${xvfb_pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    if [ -n "$tmp" ]; then
        chmod -R u+rwX "$tmp" 2>/dev/null
        rm -rf "$tmp"
    fi
}

# The prefix as wine_test.sh's make_prefix makes it (a virtual desktop of $desktop, no
# sound), as the player: one wine program writes the three keys.
make_player_prefix() {
    export WINEPREFIX=$tmp/prefix WINEDEBUG=-all HOME=$tmp/home
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    mkdir -p "$HOME" "$WINEPREFIX"
    chown "$player:$player_group" "$HOME" "$WINEPREFIX"
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="Default"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"Default"="%s"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\r\n"Audio"=""\r\n' \
        "$desktop" >"$tmp/settings.reg"
    chmod a+r "$tmp/settings.reg"
    local start=$SECONDS status
    timeout 300 "${as_player[@]}" wine regedit /S "$(winepath_of "$tmp/settings.reg")" >>"$tmp/wine.log" 2>&1 ||
        { status=$?; fail "wine makes the player's prefix and sets the virtual desktop (status $status; 124 is the 300 s limit)"; }
    timeout 60 "${as_player[@]}" wineserver -w || fail "the player's wineserver ends within 60 s once the prefix is made"
    grep -qF '"Desktop"="Default"' "$WINEPREFIX/user.reg" && grep -qF '"Default"="'"$desktop"'"' "$WINEPREFIX/user.reg" ||
        fail "the player's wine prefix holds the virtual desktop $desktop in its registry"
    prefix_s=$((SECONDS - start))
    echo "   (the player's wine prefix made in $prefix_s s)"
    timeout 60 "${as_player[@]}" wineserver -p >>"$tmp/wine.log" 2>&1 || fail "a persistent wineserver of the player starts"
}
# The file's name as wine sees it: Z: is the root of the Unix file system.
winepath_of() { printf 'Z:%s' "${1//\//\\}"; }

# The high-score screen: "!HIGH SCORE!" at (180, 30) and the place numbers at x 20.
is_high_scores() { has_text "$1" 180 30 300 40 150 && has_text "$1" 20 150 30 240 150; }

# The line under the rows: text in x 0-639 of y 436-455 only within the width of
# line_text, centred (8 pixels a character), and none between the rows and it.
line_shown() {
    local file=$1 width=$((8 * ${#line_text})) x
    x=$(((640 - width) / 2))
    has_text "$file" "$x" "$line_y" "$width" 8 200 &&
        [ "$(count_text_pixels "$file" 0 436 "$x" 20)" -eq 0 ] &&
        [ "$(count_text_pixels "$file" $((x + width)) 436 $((640 - x - width)) 20)" -eq 0 ] &&
        [ "$(count_text_pixels "$file" 0 390 640 46)" -eq 0 ]
}
no_line() { [ "$(count_text_pixels "$1" 0 390 640 90)" -eq 0 ]; }

# play_and_store NAME: 1 starts a game, Esc ends it (score 0), the name is typed at the
# name entry and Return stores it; waits for the game-over screen, then N back to the
# menu. Sets stored_ms, from Return to the game-over screen.
play_and_store() {
    local name=$1 i file t0
    click_at 320 470
    press 1
    file=$(wait_for_screen is_play_screen 15) || fail "1 starts a game ($name; $file)"
    click_at 320 470
    press Escape
    file=$(wait_for_screen is_name_entry 20 0) || fail "Esc ends the game and the name entry opens for score 0 ($name; $file)"
    click_at 320 470
    for i in $(seq ${#name}); do
        type_keys "${name:i-1:1}"
        file=$(wait_for_screen is_name_entry 10 "$i") ||
            fail "the typed character \"${name:i-1:1}\" shows (caret after $i characters) ($file)"
    done
    t0=$(date +%s%N)
    press Return
    file=$(wait_for_screen is_game_over 15) || fail "Return stores $name and the game-over screen shows ($file)"
    stored_ms=$((($(date +%s%N) - t0) / 1000000))
    click_at 320 470
    press n
    file=$(wait_for_screen is_menu 15) || fail "N returns to the menu ($file)"
}

# open_high_scores CHECK: 3 opens the high-score screen, which must satisfy CHECK as well;
# a key returns to the menu.
open_high_scores() {
    local file
    click_at 320 470
    # Held less than the 250 ms after which Windows repeats a key in the queue: a
    # repeated 3 would end the screen's wait for a key at once.
    hold_keys 0.2 3
    file=$(wait_for_screen is_high_scores 15) || fail "3 opens the high-score screen ($file)"
    "$1" "$file" || fail "the high-score screen: $1 ($file)"
    type_keys space
    file=$(wait_for_screen is_menu 15) || fail "a key returns from the high-score screen to the menu ($file)"
}

failed_save_main() {
    local start=$SECONDS file f status=0 t
    for f in wine wineserver Xvfb xdotool xwininfo import convert unzip setpriv; do need "$f"; done
    [ -f "$zip" ] || { echo "wine failed-save test: $zip not found; run scripts/build-windows first" >&2; exit 1; }
    keep=$(dirname "$zip")/wine-failed-save-failure
    rm -rf "$keep"
    tmp=$(mktemp -d /tmp/tessora-wine-failed-save.XXXXXX)
    chmod 755 "$tmp"  # the player enters it
    local game_dir=$tmp/game
    mkdir -p "$game_dir"
    unzip -q "$zip" -d "$game_dir"
    chown -R "$player:$player_group" "$game_dir"
    start_xvfb 1024x768
    make_player_prefix
    # The folder of highs.dat, the player's and closed to writing: the game's data folder,
    # %APPDATA%\Tessora, holding the datafile the game would copy there.
    local folder=$WINEPREFIX/drive_c/users/$player/AppData/Roaming/Tessora
    [ -d "$(dirname "$folder")" ] || fail "the player's prefix has its Roaming folder $(dirname "$folder")"
    mkdir -p "$folder"
    cp "$game_dir/gamegfx.dat" "$folder/"
    write_prepared_scores "$folder/highs.dat"
    chown -R "$player:$player_group" "$folder"
    chmod 444 "$folder/highs.dat"
    chmod 555 "$folder"
    local before
    before=$(od -c <"$folder/highs.dat")
    echo "== wine as $player, the data folder of mode $(stat -c %a "$folder") with a highs.dat of mode $(stat -c %a "$folder/highs.dat")"
    t=$SECONDS
    ("${as_player[@]}" wine explorer /desktop=Default,"$desktop" >>"$tmp/wine.log" 2>&1 &)
    wl_wait 30 desktop_up || fail "wine's virtual desktop comes up for $player"

    xdotool mousemove 0 0
    (cd "$game_dir" && exec timeout "$wine_timeout" "${as_player[@]}" wine tessora.exe) >>"$tmp/wine.log" 2>&1 &
    game_pid=$!
    find_window 60 320 200 || fail "the game's window appears with the dialog's 320x200 mode"
    file=$(wait_dialog_unprompted 20) || fail "the graphics-mode dialog is drawn ($file; $(window_place))"
    find_window 5 320 200 || fail "the dialog's 320x200 window is still there"
    click_at 160 192
    xdotool mousemove $((win_x + 100)) $((win_y + list_y + 2))
    sleep 0.5 # a time, as nothing else tells: the dialog reading the pointer's move (as in wine_test.sh)
    type_keys Down
    file=$(wait_for_screen dialog_selects 5 1) || fail "Down in the dialog moves the selection ($file)"
    type_keys Down
    file=$(wait_for_screen dialog_selects 5 2) || fail "Down Down selects \"Auto windowed\" ($file)"
    press Return
    find_window 30 640 480 || fail "the game's window grows to 640x480"
    file=$(wait_for_screen is_menu 30) || fail "the menu shows ($file)"
    pass "the game runs as $player in its 640x480 window, the menu shown ($((SECONDS - t)) s from the desktop's start)"

    play_and_store "$first_name"
    local failed_ms=$stored_ms
    [ "$(od -c <"$folder/highs.dat")" = "$before" ] ||
        fail "highs.dat in the closed folder is as it was: $(od -c <"$folder/highs.dat" | head -5)"
    [ "$(find "$folder" -maxdepth 1 -name 'highs.dat?*' | wc -l)" -eq 0 ] || fail "no file beside highs.dat: $(ls "$folder")"
    pass "the save in the closed folder wrote nothing (the game-over screen $failed_ms ms after Return)"
    open_high_scores line_shown
    pass "the high-score screen shows \"$line_text\" centred at y $line_y, under the rows"

    chmod 755 "$folder"
    chmod 644 "$folder/highs.dat"
    play_and_store "$second_name"
    local expected
    expected=$(printf '%s\r\n0\r\n%s\r\n0\r\np1\r\n-1\r\np2\r\n-2\r\np3\r\n-3\r\n' "$first_name" "$second_name" | od -c)
    [ "$(od -c <"$folder/highs.dat")" = "$expected" ] ||
        fail "highs.dat holds the kept $first_name/0 at place 1 and $second_name/0 at place 2: $(od -c <"$folder/highs.dat" | head -5)"
    pass "the next save wrote the kept entry with the new one, CR LF line ends (the game-over screen $stored_ms ms after Return)"
    open_high_scores no_line
    pass "the line is gone once the entry is saved"

    click_at 320 470
    press 4
    wl_wait 30 game_ended || fail "4 ends the program within 30 s"
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -eq 0 ] || fail "the program exits with status 0 (got $status)"
    pass "4 ends the program with exit status 0"
    echo "   (wine failed-save test took $((SECONDS - start)) s: the prefix $prefix_s s, the game-over screen after Return $failed_ms ms with the failed save and $stored_ms ms with the save)"
    finish
}

failed_save_main
