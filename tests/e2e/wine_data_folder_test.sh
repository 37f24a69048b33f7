#!/usr/bin/env bash
# Where the Windows build keeps its files, under wine, started as a player starts it:
# for a user named Jürgen (wine names the user's folder after $USER, as Windows names
# C:\Users\Jürgen after the account), from a zip unpacked into a folder with letters
# outside ASCII, with a highs.dat of an earlier version beside tessora.exe. Each round
# runs as a player without root's privileges (nobody when the test runs as root, since
# root passes every permission check; otherwise the user running it), with the program's
# folder and its files not writable for the player, as where an administrator unpacked
# the zip into Program Files. Each round
# starts the game from a working directory that holds none of its files, waits for the
# graphics-mode dialog (shown only once gamegfx.dat has loaded) or for the message
# that says why the game cannot start, and checks the files:
#   1. the first start, from a console in another folder: %APPDATA%\Tessora is made,
#      gamegfx.dat copied in, the old highs.dat taken over (writable for the player,
#      though the old one is not), and the files beside the program left as they were
#      (the same bytes and time, nothing added);
#   2. a later start, by "start /d" with C:\windows as its folder (a shortcut's "Start
#      in"): a cut-short gamegfx.dat in the player's folder is replaced by the whole one,
#      and the player's own highs.dat is kept, not overwritten by the old one;
#   3. a file named Tessora where the folder belongs, and a zip unpacked without its
#      gamegfx.dat: the game says so in a message box, with the path in its own letters,
#      and ends with status 0 once OK is pressed.
# That the game then reads and writes its scores in that folder is played in
# wine_test.sh (its game's save is checked there).
#
#   tests/e2e/wine_data_folder_test.sh [tessora-win64.zip]
#
# Exits 0 when every check passed; prints the time each round and the whole took.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$repo/tests/e2e/wait_lib.sh"
zip=${1:-${TESSORA_WINDOWS_BUILD:-$repo/build-windows}/tessora-win64.zip}
zip=$(realpath "$zip")

readonly user_name=Jürgen          # the Windows user, and so the APPDATA path
readonly program_dir_name="Spiele für 山田"
readonly wine_timeout=120          # one run of the game
readonly window_limit=60           # seconds for the game's first window

passed=0
failed=0
tmp=
xvfb_pid=
game_pid=

pass() { passed=$((passed + 1)); echo "ok - $*"; }
fail() {
    failed=$((failed + 1))
    echo "FAIL - $*"
    if [ -n "$tmp" ]; then
        echo "wine's output (last lines):"
        grep -v '^ALSA lib' "$tmp/wine.log" 2>/dev/null | tail -20 || true
        echo "the player's folder: $(ls -la "${folder:-}" 2>&1 | tr '\n' ';')"
    fi
    finish
}
finish() {
    echo "wine data folder: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

cleanup() {
    set +e
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    if [ -n "$tmp" ] && [ -d "$tmp/prefix" ]; then
        timeout 30 "${as_player[@]}" wineserver -k 2>/dev/null
        timeout 30 "${as_player[@]}" wineserver -w 2>/dev/null
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    if [ -n "$tmp" ]; then
        chmod -R u+w "$tmp" 2>/dev/null
        rm -rf "$tmp"
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

for f in wine wineserver Xvfb xdotool xwininfo unzip cc x86_64-w64-mingw32-gcc setpriv; do
    command -v "$f" >/dev/null || { echo "wine data folder test: $f is missing (scripts/build-windows installs it)" >&2; exit 1; }
done
[ -f "$zip" ] || { echo "wine data folder test: $zip not found; run scripts/build-windows first" >&2; exit 1; }

# The player: nobody for root, else the user itself (who cannot become another).
if ((EUID == 0)); then
    player=nobody
    as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
    player=$(id -un)
    as_player=()
fi
# give_to_player PATH...: the player's own, as the player's own files are.
give_to_player() {
    if ((EUID == 0)); then chown -h nobody:nogroup "$@"; fi
}

start=$SECONDS
tmp=$(mktemp -d /tmp/tessora-wine-folder.XXXXXX)
chmod 755 "$tmp"
program_dir=$tmp/$program_dir_name
mkdir -p "$program_dir" "$tmp/elsewhere" "$tmp/home" "$tmp/prefix"
give_to_player "$tmp/elsewhere" "$tmp/home" "$tmp/prefix"
unzip -q "$zip" -d "$program_dir"
# An earlier version's table beside the program, a year old; then the folder and its
# files closed to the player's writes.
printf 'old1\r\n300\r\nold2\r\n200\r\nold3\r\n100\r\nold4\r\n50\r\nold5\r\n10\r\n' >"$program_dir/highs.dat"
touch -d '2026-01-04 12:00:00' "$program_dir/highs.dat"
chmod -R a-w "$program_dir"
"${as_player[@]}" test -r "$program_dir/tessora.exe" -a ! -w "$program_dir" -a ! -w "$program_dir/highs.dat" ||
    { echo "wine data folder test: the player $player cannot read $program_dir, or may write there" >&2; exit 1; }
old_scores=$(od -c "$program_dir/highs.dat")
old_stamp=$(stat -c '%s %y' "$program_dir/highs.dat")
program_files=$(ls "$program_dir" | tr '\n' ' ')

# --- display and wine ------------------------------------------------------------

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/xvfb.display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
xvfb_answers() {
    local n
    n=$(cat "$tmp/xvfb.display" 2>/dev/null) || n=""
    [[ $n =~ ^[0-9]+$ ]] && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 || return 1
    export DISPLAY=":$n"
}
wl_wait -p "$xvfb_pid" 30 xvfb_answers || { echo "wine data folder test: Xvfb did not start (see $tmp/xvfb.log)" >&2; exit 1; }

# A UTF-8 locale, as a player's desktop has: wine then names Unix files in UTF-8.
export LC_ALL=C.UTF-8 USER=$user_name LOGNAME=$user_name HOME=$tmp/home
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
t0=$SECONDS
timeout 300 "${as_player[@]}" wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d "" /f >>"$tmp/wine.log" 2>&1 ||
    fail "wine makes its prefix and turns its sound output off (status $?; 124 is the 300 s limit)"
timeout 60 "${as_player[@]}" wineserver -w || fail "the wineserver ends within 60 s once the prefix is made"
echo "   (wine prefix made in $((SECONDS - t0)) s)"
roaming=$WINEPREFIX/drive_c/users/$user_name/AppData/Roaming
folder=$roaming/Tessora
windows_folder="C:\\users\\$user_name\\AppData\\Roaming\\Tessora"
[ -d "$roaming" ] || fail "wine names the user's folder after USER=$user_name (drive_c/users: $(ls "$WINEPREFIX/drive_c/users" | tr '\n' ' '))"
[ ! -e "$folder" ] || fail "the new prefix has no Tessora folder yet"
pass "the user's application data folder is $(sed 's/\\Tessora$//' <<<"$windows_folder"), with letters outside ASCII"
# One wineserver for all the rounds (by itself it ends 3 s after its last program).
timeout 60 "${as_player[@]}" wineserver -p >>"$tmp/wine.log" 2>&1 || fail "a persistent wineserver starts"

cc -O2 -o "$tmp/wm_delete_window" "$repo/tests/e2e/wm_delete_window.c" -lX11 ||
    fail "the helper that sends WM_DELETE_WINDOW builds (cc, libx11-dev)"
x86_64-w64-mingw32-gcc -O2 -o "$tmp/read_message_box.exe" "$repo/tests/e2e/read_message_box.c" >>"$tmp/wine.log" 2>&1 ||
    fail "tests/e2e/read_message_box.c cross-compiles"

# --- the game ------------------------------------------------------------------

game_running() { kill -0 "$game_pid" 2>/dev/null; }
game_ended() { ! game_running; }

# The game's window "tessora" once it shows the dialog's 320x200 mode (no window
# manager: the X window is the client area); sets dialog_id.
dialog_shows() {
    local id info
    for id in $(xdotool search --name '^tessora$' 2>/dev/null || true); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        if grep -q 'Width: 320$' <<<"$info" && grep -q 'Height: 200$' <<<"$info" &&
            grep -q 'Map State: IsViewable' <<<"$info"; then
            dialog_id=$id
            return 0
        fi
    done
    return 1
}

# dialog_then_close WHAT CHECK: waits for the dialog, runs CHECK WHAT on the files, closes
# the dialog by the window's close button (WM_DELETE_WINDOW) and waits for the program's
# end; fails unless that end came with status 0.
dialog_then_close() {
    local what=$1 check=$2 status=0
    wl_wait -p "$game_pid" "$window_limit" dialog_shows ||
        fail "$what: the game loads gamegfx.dat and shows the graphics-mode dialog"
    pass "$what: the game loads gamegfx.dat and shows the graphics-mode dialog"
    "$check" "$what"
    "$tmp/wm_delete_window" "$dialog_id" || fail "$what: WM_DELETE_WINDOW sent to the dialog's window"
    wl_wait 30 game_ended || fail "$what: the close button ends the program within 30 s"
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -eq 0 ] || fail "$what: the program exits with status 0 (got $status)"
}

# The files beside the program, unchanged: the same names, and highs.dat with the same
# bytes, size and time.
program_folder_unchanged() {
    [ "$(ls "$program_dir" | tr '\n' ' ')" = "$program_files" ] &&
        [ "$(od -c "$program_dir/highs.dat")" = "$old_scores" ] &&
        [ "$(stat -c '%s %y' "$program_dir/highs.dat")" = "$old_stamp" ]
}

# Only the game's two files and the lock of a save may be in the player's folder: no
# copy left half made.
only_game_files() {
    local f
    for f in "$folder"/* "$folder"/.[!.]*; do
        [ -e "$f" ] || continue
        case ${f##*/} in gamegfx.dat | highs.dat | highs.dat.lock) ;; *) return 1 ;; esac
    done
}

# 1. The first start, from another folder.
t0=$SECONDS
(cd "$tmp/elsewhere" && exec timeout "$wine_timeout" "${as_player[@]}" wine "$program_dir/tessora.exe") >>"$tmp/wine.log" 2>&1 &
game_pid=$!
first_start_files() {
    [ -d "$folder" ] || fail "$1: the game makes $windows_folder"
    cmp -s "$folder/gamegfx.dat" "$program_dir/gamegfx.dat" ||
        fail "$1: gamegfx.dat in the player's folder is the one beside tessora.exe"
    [ "$(od -c "$folder/highs.dat")" = "$old_scores" ] ||
        fail "$1: the old highs.dat is copied into the player's folder: $(od -c "$folder/highs.dat" 2>&1 | head -3)"
    "${as_player[@]}" test -w "$folder/highs.dat" ||
        fail "$1: the copy of highs.dat is writable for the player, though the old one is not ($(stat -c %A "$folder/highs.dat"))"
    program_folder_unchanged ||
        fail "$1: the files beside the program are left as they were: $(ls -l --time-style=full-iso "$program_dir" | tr '\n' ';')"
    [ -z "$(ls -A "$tmp/elsewhere")" ] || fail "$1: nothing is written into the working directory it was started in"
    only_game_files || fail "$1: no copy is left half made in the player's folder ($(ls -A "$folder" | tr '\n' ' '))"
    pass "$1: $windows_folder holds gamegfx.dat and the old highs.dat, writable for $player; the files beside the program and the working directory are as they were"
}
dialog_then_close "first start, from another folder" first_start_files
echo "   (first start: $((SECONDS - t0)) s)"

# 2. A later start through "start /d", as a shortcut with another "Start in" folder
#    starts it: a gamegfx.dat cut short is replaced whole, the player's scores are kept.
t0=$SECONDS
head -c 100000 "$program_dir/gamegfx.dat" >"$folder/gamegfx.dat"
printf 'mine\r\n900\r\np2\r\n-2\r\np3\r\n-3\r\np4\r\n-4\r\np5\r\n-5\r\n' >"$folder/highs.dat"
give_to_player "$folder/gamegfx.dat" "$folder/highs.dat"
own_scores=$(od -c "$folder/highs.dat")
(cd "$tmp/elsewhere" && exec timeout "$wine_timeout" "${as_player[@]}" wine start /wait /d 'C:\windows' /unix "$program_dir/tessora.exe") >>"$tmp/wine.log" 2>&1 &
game_pid=$!
later_start_files() {
    cmp -s "$folder/gamegfx.dat" "$program_dir/gamegfx.dat" ||
        fail "$1: the cut-short gamegfx.dat in the player's folder is replaced by the whole one ($(stat -c %s "$folder/gamegfx.dat") bytes)"
    [ "$(od -c "$folder/highs.dat")" = "$own_scores" ] ||
        fail "$1: the player's own highs.dat is kept: $(od -c "$folder/highs.dat" 2>&1 | head -3)"
    program_folder_unchanged || fail "$1: the files beside the program are left as they were"
    [ ! -e "$WINEPREFIX/drive_c/windows/highs.dat" ] && [ ! -e "$WINEPREFIX/drive_c/windows/gamegfx.dat" ] ||
        fail "$1: nothing is written into C:\\windows, the folder it was started in"
    only_game_files || fail "$1: no copy is left half made in the player's folder ($(ls -A "$folder" | tr '\n' ' '))"
    pass "$1: a cut-short gamegfx.dat is replaced whole, the player's own highs.dat kept, the old one beside the program left alone"
}
dialog_then_close "a later start by start /d C:\\windows" later_start_files
echo "   (later start: $((SECONDS - t0)) s)"

# 3. Starts that cannot go on: the message box's text, read back through Windows' own
#    calls, and its OK.
said() {
    local what=$1 expected=$2 text status=0
    (cd "$tmp/elsewhere" && exec timeout "$wine_timeout" "${as_player[@]}" wine "$program_dir/tessora.exe") >>"$tmp/wine.log" 2>&1 &
    game_pid=$!
    text=$(timeout 90 "${as_player[@]}" wine "$tmp/read_message_box.exe" tessora "$window_limit" 2>>"$tmp/wine.log" | tr -d '\r') ||
        fail "$what: a message box titled tessora shows (read_message_box: status $?)"
    [ "$(sed '/^$/d' <<<"$text")" = "$expected" ] || fail "$what: the message box says
$expected
but it says
$text"
    pass "$what: the message box says \"$(sed 's/$/ /' <<<"$expected" | tr -d '\n')\""
    wl_wait 30 game_ended || fail "$what: OK ends the program within 30 s"
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -eq 0 ] || fail "$what: the program exits with status 0 (got $status)"
    pass "$what: OK ends the program with status 0"
}
t0=$SECONDS
mv "$folder" "$roaming/Tessora.kept"
echo "not a folder" >"$folder"
give_to_player "$folder"
said "a file named Tessora in the way" "Could not make the folder for the game's files!
$windows_folder
A file of that name is in the way."
rm "$folder"
mv "$roaming/Tessora.kept" "$folder"
chmod u+w "$program_dir"
mv "$program_dir/gamegfx.dat" "$tmp/gamegfx.dat.kept"
chmod a-w "$program_dir"
# Wine's drive Z: is the Unix root.
program_windows_dir=Z:$(tr / '\\' <<<"$program_dir")
said "no gamegfx.dat beside tessora.exe" "Could not find the file gamegfx.dat!
It belongs beside tessora.exe, in
$program_windows_dir"
echo "   (the two messages: $((SECONDS - t0)) s)"

echo "   (wine data folder test took $((SECONDS - start)) s)"
finish
