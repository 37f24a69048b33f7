#!/usr/bin/env bash
# The Windows build under wine when the desktop's session ends (log off, shut down)
# while the game runs: on an X screen managed by openbox, wine's session is ended with
# `wineboot --end-session --shutdown` (WM_QUERYENDSESSION, then WM_ENDSESSION to every
# window) in the graphics-mode dialog, in the menu, in a game, and at the name entry
# while the name is being stored. Each time the game must end by itself before it
# answers WM_ENDSESSION, with exit status 0, and highs.dat must stay whole.
#
#   tests/e2e/wine_session_end_test.sh [tessora-win64.zip]
#
# wine, like Windows, ends a program that still runs once it has answered WM_ENDSESSION:
# wineboot calls TerminateProcess, which the wineserver carries out with SIGKILL (the
# game's `wine` then ends by that signal, status 137), and traces each process it
# terminates ("terminating process" on its trace channel). The test runs wineboot with
# that channel on: the trace must show the game asked (its answer to
# WM_QUERYENDSESSION) and no process terminated, and the game's status must be 0. It
# prints the time from the start of wineboot to the game's end
# for each screen. The helpers (desktop, prefix, screens, keys) are wine_test.sh's.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=tests/e2e/wine_test.sh
source "$repo/tests/e2e/wine_test.sh" "${1:-${TESSORA_WINDOWS_BUILD:-$repo/build-windows}/tessora-win64.zip}"

readonly name_entered=ends      # the name typed at the name entry
readonly end_limit=30           # seconds for wineboot to end the session

end_ms=()

start_game() {
    xdotool mousemove 0 0
    (cd "$tmp/game" && exec timeout "$wine_timeout" wine tessora.exe) >>"$tmp/wine.log" 2>&1 &
    game_pid=$!
}

# Brings the running game from its dialog to the menu in a window (as wine_test.sh's
# rounds do).
to_menu() {
    click_at 160 192
    xdotool mousemove $((win_x + 100)) $((win_y + list_y + 2))
    # No picture shows when the dialog has seen the pointer on its list: Allegro's input
    # thread is given half a second to read it (as in wine_test.sh).
    sleep 0.5 # a time, as nothing else tells: the dialog reading the pointer's move
    local file
    # "Auto windowed" (Autodetect is full screen, a window over the whole screen).
    type_keys Down
    file=$(wait_for_screen dialog_selects 5 1) || fail "$1: Down in the dialog selects the second entry ($file)"
    type_keys Down
    file=$(wait_for_screen dialog_selects 5 2) || fail "$1: Down Down in the dialog selects \"Auto windowed\" ($file)"
    press Return
    find_window 30 640 480 || fail "$1: \"Auto windowed\" opens a 640x480 window$(dialog_still_up)"
    file=$(wait_for_screen menu_in_window 30) || fail "$1: the menu shows ($file)"
    find_window 5 640 480 || fail "$1: the game's 640x480 window is still there"
}

# end_session NAME [KEY]: ends wine's session while the game runs, as a logoff does
# (with KEY, that key is pressed as wineboot starts), and checks that the game ended
# by itself with exit status 0 before its answer to WM_ENDSESSION; appends the time from
# the start of wineboot to the game's end to end_ms.
end_session() {
    local name=$1 key=${2:-} log=$tmp/wineboot-$1.log t0 t1 boot_pid status=0 boot_status=0
    t0=$(date +%s%N)
    WINEDEBUG=trace+wineboot timeout "$end_limit" wineboot --end-session --shutdown >"$log" 2>&1 &
    boot_pid=$!
    [ -z "$key" ] || press "$key"
    wl_wait "$end_limit" game_ended || true
    t1=$(date +%s%N)
    wait "$boot_pid" || boot_status=$?
    if game_running; then
        record_hang "session-end-$name" "$name"
        fail "$name: the session's end ends the game (it still runs $end_limit s later; wineboot status $boot_status)"
    fi
    wait "$game_pid" || status=$?
    game_pid=
    cp "$log" "$keep/" 2>/dev/null || true
    [ "$boot_status" -eq 0 ] || fail "$name: wineboot ends the session with status 0 (got $boot_status; see $log)"
    grep -q 'received response WM_QUERYENDSESSION' "$log" ||
        fail "$name: wineboot asked the game's window (WM_QUERYENDSESSION, in its trace: $(tail -3 "$log" | tr '\n' ' '))"
    ! grep -q 'terminating process' "$log" ||
        fail "$name: the game ended before its answer to WM_ENDSESSION, not terminated by wineboot after it ($(grep 'terminating process' "$log" | head -1))"
    [ "$status" -eq 0 ] || fail "$name: the game exits with status 0 (got $status)"
    end_ms+=("$name $(((t1 - t0) / 1000000))")
    pass "$name: the session's end ends the game by itself, before its answer to WM_ENDSESSION, with exit status 0 ($(((t1 - t0) / 1000000)) ms)"
    # wineboot --shutdown takes wine's own services down with the session: a fresh
    # wineserver for the next case.
    timeout 30 wineserver -k 2>/dev/null || true
    start_wineserver
}

# The prepared highs.dat (wine_test.sh's: five places, CR LF line ends), and the one
# with the name entered for score 0 at place 1.
old_scores() { write_prepared_scores /dev/stdout; }
new_scores() { printf '%s\r\n0\r\np1\r\n-1\r\np2\r\n-2\r\np3\r\n-3\r\np4\r\n-4\r\n' "$name_entered"; }

main() {
    local start=$SECONDS f file i
    for f in wine wineboot wineserver Xvfb xdotool xwininfo xprop import convert unzip openbox cc; do
        need "$f"
    done
    [ -f "$zip" ] || { echo "wine session-end test: $zip not found; run scripts/build-windows first" >&2; exit 1; }
    keep=$(dirname "$zip")/wine-session-end-failure
    rm -rf "$keep"
    mkdir -p "$keep"
    tmp=$(mktemp -d /tmp/tessora-wine-end.XXXXXX)
    mkdir -p "$tmp/game"
    unzip -q "$zip" -d "$tmp/game"
    write_prepared_scores "$tmp/game/highs.dat"

    start_xvfb 1024x768
    make_prefix
    timeout 60 wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >>"$tmp/wine.log" 2>&1 ||
        fail "wine's virtual desktop is turned off in the registry"
    start_openbox
    echo "== the session ended in the dialog, the menu, a game and while the name is stored"

    desktop_name="session end"
    start_game
    find_window 60 320 200 || fail "dialog: the dialog's 320x200 window appears"
    file=$(wait_dialog_unprompted 20) || fail "dialog: the dialog is drawn ($file; $(window_place))"
    end_session dialog

    start_game
    find_window 60 320 200 || fail "menu: the dialog's 320x200 window appears"
    file=$(wait_dialog_unprompted 20) || fail "menu: the dialog is drawn ($file)"
    to_menu menu
    end_session menu

    start_game
    find_window 60 320 200 || fail "game: the dialog's 320x200 window appears"
    file=$(wait_dialog_unprompted 20) || fail "game: the dialog is drawn ($file)"
    to_menu game
    click_at 320 470
    press 1
    file=$(wait_for_screen is_play_screen 15) || fail "game: 1 starts a game ($file)"
    end_session game

    # Esc ends the game, score 0 beats the prepared -1: the name entry. The session's
    # end and Return, which stores the name (highs.dat replaced), come together.
    start_game
    find_window 60 320 200 || fail "save: the dialog's 320x200 window appears"
    file=$(wait_dialog_unprompted 20) || fail "save: the dialog is drawn ($file)"
    to_menu save
    click_at 320 470
    press 1
    file=$(wait_for_screen is_play_screen 15) || fail "save: 1 starts a game ($file)"
    press Escape
    file=$(wait_for_screen is_name_entry 20 0) || fail "save: Esc ends the game and the name entry opens ($file)"
    click_at 320 470
    for i in $(seq ${#name_entered}); do
        type_keys "${name_entered:i-1:1}"
        file=$(wait_for_screen is_name_entry 10 "$i") ||
            fail "save: the typed character \"${name_entered:i-1:1}\" shows ($file)"
    done
    end_session save Return
    local saved
    if cmp -s "$tmp/game/highs.dat" <(new_scores); then
        saved="the new entry stored"
    elif cmp -s "$tmp/game/highs.dat" <(old_scores); then
        saved="the session ended before the name was stored"
    else
        cp "$tmp/game/highs.dat" "$keep/"
        fail "save: highs.dat is whole after the session's end, the old five places or the new ones: $(od -c "$tmp/game/highs.dat" | head -4)"
    fi
    [ ! -e "$tmp/game/highs.dat.tmp" ] || fail "save: no temporary file is left beside highs.dat"
    pass "save: highs.dat is whole after the session's end ($saved), no temporary file left"

    echo "   (session end: ms from wineboot's start to the game's end: $(printf '%s; ' "${end_ms[@]}"))"
    echo "   (wine session-end test took $((SECONDS - start)) s)"
    finish
}

main
