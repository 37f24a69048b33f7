#!/usr/bin/env bash
# The Windows installer under wine, as a player meets it, in one fresh prefix:
#   1. the installer itself: a 64-bit program with the game's icon, and a version
#      resource that agrees with the game's;
#   2. a silent install (/S) for the current user: exactly the zip's files, byte for
#      byte, and the uninstaller in %LOCALAPPDATA%\Programs\Tessora; the licence
#      notices with Windows line ends; the Start-menu shortcut, read through the
#      shell's IShellLink; the entry among the installed apps (wine reg query);
#   3. the installed game started as the shortcut says (its target, in its folder) and
#      played: graphics-mode dialog -> menu -> 1 -> Esc -> a name -> game over -> N ->
#      menu -> 4, ending with exit status 0;
#   4. a silent uninstall by the entry's QuietUninstallString, waited for until wine
#      has no process left (the uninstaller copies itself to a temporary folder and
#      returns at once): the files, the shortcut and the entry gone; the scores kept,
#      unchanged: %APPDATA%\Tessora\highs.dat and a highs.dat in the program's folder,
#      which then holds nothing else;
#   5. installed again over that folder (its highs.dat kept), and uninstalled once the
#      player has removed that highs.dat: the folder itself is gone.
# It prints the installer's size, what it installed, and the time each step took.
#
#   tests/e2e/wine_installer_test.sh [tessora-VERSION-setup.exe [tessora-win64.zip]]
#
# Both default to what scripts/build-windows made. On failure the screenshots and
# wine's output are kept in wine-installer-test-failure/ beside the installer. The
# display, the prefix, the screens and the keys are wine_test.sh's (sourced).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=${TESSORA_WINDOWS_BUILD:-$repo/build-windows}
setup=${1:-$(ls "$build_dir"/tessora-*-setup.exe 2>/dev/null | head -1 || true)}
package_zip=${2:-$build_dir/tessora-win64.zip}
source "$repo/tests/e2e/wine_test.sh" "$package_zip"

readonly uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessora'
readonly scores_typed=wine64

# The totals; a failure keeps what shows it (wine_test.sh's fail calls this).
finish() {
    if [ "$failed" -gt 0 ] && [ -n "$tmp" ]; then
        mkdir -p "$keep"
        [ -n "${DISPLAY:-}" ] && shot at-failure >/dev/null 2>&1
        cp "$tmp"/*.png "$tmp"/wine.log "$keep"/ 2>/dev/null || true
        echo "wine's output (last lines; all of it and the screenshots are in $keep):"
        grep -v '^ALSA lib' "$tmp/wine.log" 2>/dev/null | tail -20 || true
    fi
    echo "wine installer: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

# A Windows folder of the prefix (%NAME%), as wine's cmd expands it.
windows_folder() { wine cmd /c "echo %$1%" 2>>"$tmp/wine.log" | tr -d '\r'; }
unix_path() { winepath -u "$1" 2>>"$tmp/wine.log"; }

# The value of NAME in the uninstall entry, as wine reg query prints it (a DWORD as 0x..).
entry_value() {
    wine reg query "$uninstall_key" /v "$1" 2>>"$tmp/wine.log" | tr -d '\r' |
        sed -n "s/^ *$1 \{2,\}REG_[A-Z_]* \{2,\}//p"
}
entry_gone() {
    local out
    out=$(wine reg query "$uninstall_key" 2>&1 | tr -d '\r') && return 1
    grep -q 'Unable to find' <<<"$out"
}

# Files under $1, relative, sorted.
files_under() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

# Ends every process of the prefix and its server (nothing of the test runs then).
end_wine() {
    timeout 30 wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w || fail "the wineserver ends within 30 s"
}

# Runs the uninstaller as the entry's QuietUninstallString says, then waits until wine
# has no process left: the uninstaller returns once it has started its copy in a
# temporary folder, and the server, not kept running here (-p), ends a few seconds after
# the last one. Sets uninstall_ms.
uninstall_quietly() {
    local quiet program t0
    quiet=$(entry_value QuietUninstallString)
    [[ $quiet =~ ^\"([^\"]+)\"\ /S$ ]] || fail "the QuietUninstallString is a quoted program and /S: $quiet"
    program=${BASH_REMATCH[1]}
    end_wine
    t0=$(date +%s%N)
    (cd "$tmp" && timeout 120 wine "$program" /S) >>"$tmp/wine.log" 2>&1 ||
        fail "the uninstaller $program /S returns with status 0"
    timeout 120 wineserver -w || fail "every process of the uninstall ends within 120 s"
    uninstall_ms=$((($(date +%s%N) - t0) / 1000000))
}

# Plays the installed game in wine's virtual desktop, started as the shortcut says:
# the graphics-mode dialog -> "Auto windowed" -> the menu -> 1 -> Esc -> the name entry
# (every highs.dat the game may read holds only negative scores) -> the game-over
# screen -> N -> the menu -> 4, and sees it exit with status 0.
play_installed_game() {
    local target=$1 folder=$2 file i status=0
    start_desktop
    xdotool mousemove 0 0
    (cd "$folder" && exec timeout "$wine_timeout" wine "$target") >>"$tmp/wine.log" 2>&1 &
    game_pid=$!
    find_window 60 320 200 || fail "the installed game's window shows the dialog's 320x200 mode"
    file=$(wait_dialog_unprompted 20) || fail "the graphics-mode dialog is drawn ($file; $(window_place))"
    find_window 5 320 200 || fail "the dialog's 320x200 window is still there"
    click_at 160 192
    has_icon "$file" || fail "the installed game's caption shows its icon"
    xdotool mousemove $((win_x + 100)) $((win_y + list_y + 2))
    sleep 0.5 # a time, as nothing else tells: the dialog reading the pointer's move (as wine_test.sh)
    type_keys Down
    file=$(wait_for_screen dialog_selects 5 1) || fail "Down in the dialog selects the second entry ($file)"
    type_keys Down
    file=$(wait_for_screen dialog_selects 5 2) || fail "Down Down selects \"Auto windowed\" ($file)"
    press Return
    find_window 30 640 480 || fail "Return accepts the dialog and the game's window grows to 640x480"
    file=$(wait_for_screen is_menu 30) || fail "the installed game shows its menu ($file)"
    pass "the installed game, started as its shortcut says, shows the dialog and then the menu"
    click_at 320 470
    press 1
    file=$(wait_for_screen is_play_screen 15) || fail "1 starts a game ($file)"
    click_at 320 470
    press Escape
    file=$(wait_for_screen is_name_entry 20 0) || fail "Esc ends the game and the name entry opens for score 0 ($file)"
    click_at 320 470
    for i in $(seq ${#scores_typed}); do
        type_keys "${scores_typed:i-1:1}"
        file=$(wait_for_screen is_name_entry 10 "$i") || fail "the typed \"${scores_typed:i-1:1}\" shows ($file)"
    done
    press Return
    file=$(wait_for_screen is_game_over 15) || fail "Enter stores the name and the game-over screen shows ($file)"
    click_at 320 470
    press n
    file=$(wait_for_screen is_menu 15) || fail "N returns to the menu ($file)"
    click_at 320 470
    press 4
    wl_wait 30 game_ended || fail "4 ends the installed game within 30 s"
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -eq 0 ] || fail "the installed game exits with status 0 (got $status)"
    pass "the installed game played: 1, Esc, the name \"$scores_typed\" entered, N, 4, exit status 0"
}

# The scores a player keeps: "PATH SHA-256" for each highs.dat given that exists.
scores_state() {
    local f
    for f in "$@"; do
        if [ -f "$f" ]; then echo "$f $(sha256sum <"$f" | cut -c1-64)"; else echo "$f missing"; fi
    done
}
# The files in the program's folder $1 that the installer did not put there (the game's
# highs.dat and whatever it keeps beside it), with their SHA-256, relative.
player_files() {
    local f
    files_under "$1" | LC_ALL=C comm -23 - <(echo "$expected") | while read -r f; do
        echo "$f $(sha256sum <"$1/$f" | cut -c1-64)"
    done
}

main() {
    local start=$SECONDS f t0 out
    for f in wine wineserver winepath Xvfb xdotool xwininfo import convert compare unzip \
        x86_64-w64-mingw32-windres x86_64-w64-mingw32-gcc x86_64-w64-mingw32-objdump dpkg-parsechangelog; do
        need "$f"
    done
    [ -n "$setup" ] && [ -f "$setup" ] || { echo "wine installer test: no installer; run scripts/build-windows first" >&2; exit 1; }
    [ -f "$package_zip" ] || { echo "wine installer test: $package_zip not found; run scripts/build-windows first" >&2; exit 1; }
    setup=$(realpath "$setup")
    keep=$(dirname "$setup")/wine-installer-test-failure
    rm -rf "$keep"
    tmp=$(mktemp -d /tmp/tessora-wine-installer.XXXXXX)
    mkdir -p "$tmp/zip"
    unzip -q "$package_zip" -d "$tmp/zip"
    local version
    version=$(dpkg-parsechangelog -l "$repo/debian/changelog" -S Version)
    version=${version#*:}
    version=${version%-*}
    local setup_bytes zip_bytes
    setup_bytes=$(stat -c %s "$setup") zip_bytes=$(stat -c %s "$package_zip")
    echo "   (installer $(basename "$setup"): $setup_bytes bytes; the zip: $zip_bytes bytes)"

    echo "== 1. the installer itself"
    [ "$(basename "$setup")" = "tessora-$version-setup.exe" ] || fail "the installer is named tessora-$version-setup.exe: $(basename "$setup")"
    out=$(x86_64-w64-mingw32-objdump -p "$setup")
    grep -q '^Magic.*20b' <<<"$out" && grep -q 'Subsystem.*(Windows GUI)' <<<"$out" ||
        fail "the installer is a 64-bit (PE32+) Windows GUI program"
    [ "$(icon_group "$setup" 103 | tr '\n' ' ')" = "$(icon_group "$tmp/zip/tessora.exe" | tr '\n' ' ')" ] ||
        fail "the installer's icon has the game's images (it has: $(icon_group "$setup" 103 | tr '\n' ';'))"
    pass "tessora-$version-setup.exe is a 64-bit Windows GUI program with the game's icon (16 to 256 pixels)"

    start_xvfb 1024x768
    make_prefix
    x86_64-w64-mingw32-gcc -O2 -o "$tmp/read_resources.exe" "$repo/tests/e2e/read_resources.c" -lversion >>"$tmp/wine.log" 2>&1 ||
        fail "tests/e2e/read_resources.c cross-compiles"
    x86_64-w64-mingw32-gcc -O2 -o "$tmp/read_shortcut.exe" "$repo/tests/e2e/read_shortcut.c" -lole32 -luuid >>"$tmp/wine.log" 2>&1 ||
        fail "tests/e2e/read_shortcut.c cross-compiles"
    cp "$setup" "$tmp/"
    local game_res setup_res line
    game_res=$(cd "$tmp/zip" && timeout 120 wine "$tmp/read_resources.exe" tessora.exe 2>>"$tmp/wine.log" | tr -d '\r') ||
        fail "tessora.exe's version resource reads back: $game_res"
    setup_res=$(cd "$tmp" && timeout 120 wine "$tmp/read_resources.exe" "$(basename "$setup")" 2>>"$tmp/wine.log" | tr -d '\r') ||
        fail "the installer's version resource and manifest read back: $setup_res"
    local game_line
    for line in "fixed: " "ProductName: " "ProductVersion: " "CompanyName: " "LegalCopyright: "; do
        game_line=$(grep -m1 "^$line" <<<"$game_res") || fail "tessora.exe's version resource has a \"$line\" line: $game_res"
        grep -qxF "$game_line" <<<"$setup_res" ||
            fail "the installer's \"$line\" is the game's: $game_line (the installer's: $(grep "^$line" <<<"$setup_res"))"
    done
    for line in "FileVersion: $version" "FileDescription: Tessora $version setup" "OriginalFilename: tessora-$version-setup.exe"; do
        grep -qxF "$line" <<<"$setup_res" || fail "the installer's version resource has \"$line\""
    done
    grep -q 'requestedExecutionLevel level="asInvoker"' <<<"$setup_res" ||
        fail "the installer's manifest asks for no administrator rights (asInvoker): $(sed -n '/^manifest:/,$p' <<<"$setup_res")"
    pass "the installer's version resource agrees with the game's ($(grep -m1 '^fixed: ' <<<"$setup_res")) and its manifest asks for asInvoker"

    echo "== 2. a silent install"
    local appdata localappdata programs install_win install
    appdata=$(windows_folder APPDATA) localappdata=$(windows_folder LOCALAPPDATA)
    programs="$appdata\\Microsoft\\Windows\\Start Menu\\Programs"
    install_win="$localappdata\\Programs\\Tessora"
    install=$(unix_path "$install_win")
    local appdata_scores
    appdata_scores=$(unix_path "$appdata")/Tessora/highs.dat
    # The scores of a player who has played before: every one negative, so that the game
    # asks for a name, whichever highs.dat it reads.
    mkdir -p "$(dirname "$appdata_scores")"
    write_prepared_scores "$appdata_scores"
    t0=$(date +%s%N)
    (cd "$tmp" && timeout 120 wine "$(basename "$setup")" /S) >>"$tmp/wine.log" 2>&1 ||
        fail "the installer /S ends with status 0"
    local install_ms=$((($(date +%s%N) - t0) / 1000000))
    [ -d "$install" ] || fail "the installer made $install_win"
    local expected
    expected=$( (files_under "$tmp/zip"; echo uninstall.exe) | LC_ALL=C sort)
    [ "$(files_under "$install")" = "$expected" ] ||
        fail "the installed files are the zip's and uninstall.exe: $(files_under "$install" | tr '\n' ' ')"
    while read -r f; do
        cmp -s "$tmp/zip/$f" "$install/$f" || fail "the installed $f is the zip's, byte for byte"
    done < <(files_under "$tmp/zip")
    local installed_bytes installed_count
    installed_bytes=$(cd "$install" && files_under . | xargs stat -c %s | awk '{ n += $1 } END { print n }')
    installed_count=$(files_under "$install" | wc -l)
    pass "the silent install put the zip's files, byte for byte, and uninstall.exe into $install_win in $install_ms ms"
    echo "   (installed: $installed_count files, $installed_bytes bytes: $(files_under "$install" | tr '\n' ' '))"

    # The notices: the game's licence and those of what it links in, for Notepad.
    for f in LICENSE.txt licenses/Allegro.txt licenses/MinGW-w64.txt licenses/GCC-runtime.txt; do
        [ -s "$install/$f" ] && ! grep -q $'[^\r]$' "$install/$f" && ! grep -q '^$' "$install/$f" ||
            fail "$f has Windows line ends on every line"
    done
    grep -q 'Copyright [0-9]* the Tessora authors' "$install/LICENSE.txt" && grep -q 'Permission is hereby granted' "$install/LICENSE.txt" ||
        fail "LICENSE.txt is the game's Expat licence"
    grep -q 'Allegro is gift-ware' "$install/licenses/Allegro.txt" || fail "licenses/Allegro.txt gives Allegro's gift-ware terms"
    local patch description
    for patch in "$repo"/packaging/windows/allegro-patches/[0-9]*.patch; do
        description=$(sed -n 's/^Description: //p' "$patch" | head -1)
        tr -d '\r' <"$install/licenses/Allegro.txt" | grep -qxF "  $(basename "$patch")" &&
            tr -d '\r' <"$install/licenses/Allegro.txt" | grep -qxF "      $description" ||
            fail "licenses/Allegro.txt names the patch $(basename "$patch") with its description"
    done
    grep -q 'mingw-w64-libraries/winpthreads' "$install/licenses/MinGW-w64.txt" && grep -q '^License: ZPL-2.1' "$install/licenses/MinGW-w64.txt" ||
        fail "licenses/MinGW-w64.txt gives the terms of the MinGW-w64 runtime and of winpthreads"
    grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$install/licenses/GCC-runtime.txt" ||
        fail "licenses/GCC-runtime.txt gives the GCC Runtime Library Exception"
    pass "the licence notices: the game's, Allegro's with its $(ls "$repo"/packaging/windows/allegro-patches/[0-9]*.patch | wc -l) patches named, MinGW-w64's and winpthreads', GCC's runtime exception; CR LF line ends"

    local lnk_win="$programs\\Tessora.lnk" shortcut
    [ -f "$(unix_path "$lnk_win")" ] || fail "the Start-menu shortcut $lnk_win exists"
    shortcut=$(cd "$tmp" && timeout 120 wine "$tmp/read_shortcut.exe" "$lnk_win" 2>>"$tmp/wine.log" | tr -d '\r') ||
        fail "the shell loads the shortcut: $shortcut"
    for line in "target: $install_win\\tessora.exe" "arguments: " "folder: $install_win" "icon: $install_win\\tessora.exe,0"; do
        grep -qxF "$line" <<<"$shortcut" || fail "the shortcut has \"$line\" (it reads: $(tr '\n' ';' <<<"$shortcut"))"
    done
    pass "the Start-menu shortcut starts $install_win\\tessora.exe in its folder, with its icon"

    local name value size_kib
    for line in "DisplayName=Tessora" "DisplayVersion=$version" "Publisher=$(sed -n 's/^CompanyName: //p' <<<"$game_res")" \
        "DisplayIcon=$install_win\\tessora.exe,0" "InstallLocation=$install_win" \
        "UninstallString=\"$install_win\\uninstall.exe\"" "QuietUninstallString=\"$install_win\\uninstall.exe\" /S" \
        "NoModify=0x1" "NoRepair=0x1"; do
        name=${line%%=*}
        value=$(entry_value "$name")
        [ "$value" = "${line#*=}" ] || fail "the uninstall entry's $name is ${line#*=} (it is: $value)"
    done
    # The size of the files installed, in KiB; makensis rounds each file up.
    size_kib=$(($(entry_value EstimatedSize)))
    local min_kib=$(((installed_bytes - $(stat -c %s "$install/uninstall.exe")) / 1024))
    [ "$size_kib" -ge "$min_kib" ] && [ "$size_kib" -le $((min_kib + installed_count)) ] ||
        fail "the uninstall entry's EstimatedSize ($size_kib KiB) is the installed files' size ($min_kib KiB)"
    pass "the entry among the installed apps ($uninstall_key): name, version $version, publisher, icon, size $size_kib KiB, uninstall commands, no modify or repair"

    echo "== 3. the installed game, started from its shortcut"
    # A highs.dat in the program's folder, as a game that keeps its scores in the folder
    # it is started from writes it: no uninstall may remove it.
    local folder_scores=$install/highs.dat
    write_prepared_scores "$folder_scores"
    local folder_before
    folder_before=$(od -c <"$folder_scores")
    local target folder
    target=$(sed -n 's/^target: //p' <<<"$shortcut") folder=$(unix_path "$(sed -n 's/^folder: //p' <<<"$shortcut")")
    t0=$SECONDS
    play_installed_game "$target" "$folder"
    local play_s=$((SECONDS - t0))
    # The game keeps its scores in the player's folder, %APPDATA%\Tessora; a highs.dat
    # in the program's folder (from an earlier version) is only read from, never written.
    local expected_scores
    expected_scores=$(printf '%s\r\n0\r\np1\r\n-1\r\np2\r\n-2\r\np3\r\n-3\r\np4\r\n-4\r\n' "$scores_typed" | od -c)
    [ "$(od -c <"$appdata_scores")" = "$expected_scores" ] ||
        fail "the game wrote \"$scores_typed\" 0 at place 1 into %APPDATA%\\Tessora\\highs.dat"
    local scores_before players_before
    scores_before=$(scores_state "$appdata_scores" "$folder_scores")
    players_before=$(player_files "$install")
    [ "$(od -c <"$folder_scores")" = "$folder_before" ] || fail "the highs.dat in the program's folder is unchanged"
    pass "the game kept its new score in %APPDATA%\\Tessora\\highs.dat"

    echo "== 4. a silent uninstall"
    local uninstall_ms
    uninstall_quietly
    local uninstall1_ms=$uninstall_ms
    [ "$(files_under "$install" | LC_ALL=C comm -12 - <(echo "$expected"))" = "" ] &&
        [ -z "$(find "$install" -mindepth 1 -type d)" ] ||
        fail "the uninstaller removed every file it installed and its folders: $(cd "$install" && find . -mindepth 1 | tr '\n' ' ')"
    [ "$(player_files "$install")" = "$players_before" ] ||
        fail "the uninstaller left every file the game made in its folder, unchanged: $(player_files "$install" | tr '\n' ';') (before: $(tr '\n' ';' <<<"$players_before"))"
    [ ! -e "$(unix_path "$lnk_win")" ] || fail "the uninstaller removed the shortcut $lnk_win"
    entry_gone || fail "the uninstaller removed the entry $uninstall_key"
    [ "$(scores_state "$appdata_scores" "$folder_scores")" = "$scores_before" ] ||
        fail "the scores are kept, unchanged: $(scores_state "$appdata_scores" "$folder_scores") (before: $scores_before)"
    pass "the silent uninstall (waited for: $uninstall1_ms ms until wine had no process left) removed the files, the shortcut and the entry, and kept %APPDATA%\\Tessora\\highs.dat and the game's files in its folder unchanged ($(cut -d' ' -f1 <<<"$players_before" | tr '\n' ' '))"

    echo "== 5. installed over the folder that kept the game's files, and uninstalled without them"
    (cd "$tmp" && timeout 120 wine "$(basename "$setup")" /S) >>"$tmp/wine.log" 2>&1 ||
        fail "the installer /S ends with status 0 a second time"
    [ "$(files_under "$install" | LC_ALL=C comm -12 - <(echo "$expected"))" = "$expected" ] ||
        fail "the second install put the files back: $(files_under "$install" | tr '\n' ' ')"
    [ "$(scores_state "$appdata_scores" "$folder_scores")" = "$scores_before" ] &&
        [ "$(player_files "$install")" = "$players_before" ] ||
        fail "installing again keeps the scores and the game's other files unchanged"
    [ -n "$(entry_value DisplayName)" ] || fail "the second install writes the entry again"
    # The player removes what the game kept there.
    cut -d' ' -f1 <<<"$players_before" | while read -r f; do rm "$install/$f"; done
    uninstall_quietly
    [ ! -e "$install" ] || fail "without a highs.dat of the player, the uninstaller removes $install_win itself: $(cd "$install" && find . | tr '\n' ' ')"
    [ ! -e "$(unix_path "$lnk_win")" ] && entry_gone || fail "the second uninstall removed the shortcut and the entry"
    [ "$(scores_state "$appdata_scores")" = "$(head -1 <<<"$scores_before")" ] ||
        fail "%APPDATA%\\Tessora\\highs.dat is kept, unchanged, by the second uninstall"
    pass "installed again over the folder with the game's files (kept), then uninstalled without them: the folder is gone, %APPDATA%\\Tessora\\highs.dat kept ($uninstall_ms ms)"

    echo "   (installer $setup_bytes bytes for $installed_count files of $installed_bytes bytes; install $install_ms ms, play $play_s s, uninstall $uninstall1_ms and $uninstall_ms ms; the test took $((SECONDS - start)) s)"
    finish
}

main "$@"
