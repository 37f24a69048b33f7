#!/usr/bin/env bash
# The Windows build under wine: unpacks tessora-win64.zip and runs tessora.exe in
# one wine prefix, on three desktops:
#   1. wine's virtual desktop (no window manager): graphics-mode dialog -> menu
#      -> a game in which Left, let go while another X window has the keyboard,
#      does not stay held -> the game ended with Esc -> name entry for a qualifying score -> highs.dat
#      written -> game-over screen -> N -> menu -> 4, checking the screen at each
#      step and the exit status at the end;
#   2. a 1024x768 X screen managed by openbox, as a player's desktop is, then the
#      same screen without a window manager: each round starts the game, sees the
#      dialog drawn with no key, click or pointer motion, accepts "Auto
#      windowed" (a 640x480 window; "Autodetect" is full screen), waits for
#      the menu and quits by the close button (WM_DELETE_WINDOW, as the window
#      manager sends it) or by 4, within a time limit and with exit status 0 (a 4
#      that the game did not take, the menu still showing, is counted, and the
#      close button ends that game); one round closes the dialog itself;
#   3. a 640x480 X screen managed by openbox, where "Autodetect" is full screen:
#      the game's window without a frame over the screen, the picture at 1x.
# The full screen and the windows of larger screens are tested in
# wine_screen_test.sh.
# It prints the quit times of each desktop and the time it took.
#
#   tests/e2e/wine_test.sh [tessora-win64.zip [tessora.ico]]
#
# The zip defaults to the one scripts/build-windows makes, the icon (to find in
# the window's caption) to the one its cross build compiled into the program.
# Exits 0 when every check passed. On failure the screenshots and wine's output
# are kept in wine-test-failure/ beside the zip, with the screen and a backtrace of
# every thread of a quit that hung.
#
# Under wine the program's window takes keys only after a click into it, and keys
# are held about 0.3 s so that a loop polling key[] sees them. xdotool windowfocus
# is used only in the virtual desktop (to hand the keyboard to an xmessage and
# back): without a window manager and outside that desktop it has been seen to
# hang Allegro's shutdown under wine. In the virtual desktop the dialog is accepted with "Auto
# windowed", a framed window there: the full-screen DirectDraw driver that
# "Autodetect" once picked lost its keyboard after the switch in one run of two
# or more, whatever the timing of the clicks; in a window the run is reliable.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$repo/tests/e2e/wait_lib.sh"
zip=${1:-${TESSORA_WINDOWS_BUILD:-$repo/build-windows}/tessora-win64.zip}
zip=$(realpath "$zip")
# The icon that went into tessora.exe as its ALLEGRO_ICON resource.
icon=${2:-$(dirname "$zip")/cross/assets/tessora.ico}

# text_color (12, 31, 117) as it comes back from a 16-bit screen, with room for
# the rounding of 5- and 6-bit channels.
readonly text_rgb="12 31 117" tolerance=8
readonly hold=0.3                 # seconds a key is held
readonly desktop=800x600          # wine's virtual desktop: room for a framed 640x480 window
readonly name_typed=wine64        # the name entered for the high score
readonly wine_timeout=300         # the whole run of the game
readonly quit_limit=10            # seconds from a quit request to the end of the program
readonly wm_rounds=10             # quits of each kind under openbox
readonly bare_rounds=3            # quits of each kind without a window manager

passed=0
failed=0
focus_not_given_all=0   # clicks after which the focus did not come (full screen only)
tmp=
keep=
xvfb_pids=()
openbox_pid=
game_pid=

pass() { passed=$((passed + 1)); echo "ok - $*"; }
fail() {
    failed=$((failed + 1))
    echo "FAIL - $*"
    finish
}

# Prints the totals and exits; a failure keeps what shows it.
finish() {
    if [ "$failed" -gt 0 ] && [ -n "$tmp" ]; then
        mkdir -p "$keep"
        [ -n "${DISPLAY:-}" ] && shot at-failure >/dev/null 2>&1
        cp "$tmp"/*.png "$tmp"/wine.log "$keep"/ 2>/dev/null || true
        [ -f "$tmp/game/highs.dat" ] && cp "$tmp/game/highs.dat" "$keep"/
        echo "wine's output (last lines; all of it and the screenshots are in $keep):"
        grep -v '^ALSA lib' "$tmp/wine.log" 2>/dev/null | tail -20 || true
    fi
    echo "wine: $passed passed, $failed failed; full screen: the focus not given after $focus_not_given_all click(s)"
    [ "$failed" -eq 0 ]
    exit
}

cleanup() {
    set +e
    if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
        kill "$game_pid" 2>/dev/null
    fi
    if [ -n "$tmp" ] && [ -d "$tmp/prefix" ]; then
        timeout 30 wineserver -k 2>/dev/null
        timeout 30 wineserver -w 2>/dev/null
    fi
    stop_openbox
    local pid
    for pid in "${xvfb_pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    [ -n "$tmp" ] && rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

need() {
    command -v "$1" >/dev/null || { echo "wine test: $1 is missing (scripts/build-windows installs it)" >&2; exit 1; }
}

# --- display and wine ------------------------------------------------------

# Xvfb picks a free display itself and writes its number once it accepts connections
# (a free lock file is no proof: inside a chroot the abstract sockets are the machine's).
# start_xvfb WxH: a screen of that size becomes DISPLAY.
start_xvfb() {
    local pid
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$tmp/xvfb.display" >>"$tmp/xvfb.log" 2>&1 &
    pid=$!
    xvfb_pids+=("$pid")
    wl_wait -p "$pid" 30 xvfb_answers || {
        echo "wine test: Xvfb did not start within 30 s (see $tmp/xvfb.log)" >&2
        exit 1
    }
}
# True once the Xvfb just started has written its display number and answers there;
# exports DISPLAY then.
xvfb_answers() {
    local n
    n=$(cat "$tmp/xvfb.display" 2>/dev/null) || n=""  # made by the background shell, maybe not yet
    [[ $n =~ ^[0-9]+$ ]] && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 || return 1
    export DISPLAY=":$n"
}

# openbox manages DISPLAY once it has announced itself on the root window and has
# framed a probe window (wm_ready.sh says why the announcement is not enough). On two
# busy cores it once did not start within the 10 s it then had (whether it ended or
# was slow went unrecorded): it gets 60 s, and a failure says which and shows its log,
# which goes with the temporary folder.
start_openbox() {
    openbox --sm-disable >>"$tmp/openbox.log" 2>&1 &
    openbox_pid=$!
    local ready status=0
    wl_wait -p "$openbox_pid" 60 openbox_announced || status=$?
    if [ "$status" -eq 0 ]; then
        if ready=$(bash "$repo/tests/e2e/wm_ready.sh" 90 2>&1); then
            echo "   ($ready)"
            return
        fi
        echo "wine test: openbox does not manage windows: $ready (see $tmp/openbox.log)" >&2
        exit 1
    fi
    local how="not announced within 60 s"
    [ "$status" -ne 2 ] || how="ended"
    echo "wine test: openbox did not start ($how); its log:" >&2
    tail -n 20 "$tmp/openbox.log" >&2 || true
    exit 1
}

openbox_announced() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

stop_openbox() {
    [ -n "$openbox_pid" ] || return 0
    kill "$openbox_pid" 2>/dev/null
    wait "$openbox_pid" 2>/dev/null
    openbox_pid=
}

# A fresh prefix whose registry asks for a virtual desktop before any program
# runs in it, so that the game's window and its mode changes stay inside one X
# window. No Mono or Gecko installers, no menu entries, no sound output.
make_prefix() {
    export WINEPREFIX=$tmp/prefix WINEDEBUG=-all HOME=$tmp/home
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    mkdir -p "$HOME"
    local start=$SECONDS status
    # The first wine command makes the prefix (wineboot) before it runs. Each step's
    # status is checked: on two busy cores a step that ran out of its time would
    # otherwise leave a half-made prefix that fails later, elsewhere.
    timeout 300 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >>"$tmp/wine.log" 2>&1 ||
        { status=$?; fail "wine makes its prefix and sets the virtual desktop (status $status; 124 is the 300 s limit)"; }
    timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d "$desktop" /f >>"$tmp/wine.log" 2>&1 ||
        { status=$?; fail "wine sets the desktop's size (status $status)"; }
    timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d "" /f >>"$tmp/wine.log" 2>&1 ||
        { status=$?; fail "wine turns its sound output off (status $status)"; }
    # The wineserver writes the registry out when it ends: the files then hold the keys.
    timeout 60 wineserver -w || fail "the wineserver ends within 60 s once the prefix is made"
    [ -s "$WINEPREFIX/system.reg" ] && grep -qF '"Desktop"="Default"' "$WINEPREFIX/user.reg" &&
        grep -qF '"Default"="'"$desktop"'"' "$WINEPREFIX/user.reg" ||
        fail "the wine prefix holds its registry with the virtual desktop $desktop ($(ls "$WINEPREFIX" 2>&1 | tr '\n' ' '))"
    echo "   (wine prefix made in $((SECONDS - start)) s)"
    start_wineserver
}

# One wineserver for a whole desktop's rounds, kept running (-p) until wineserver -k: by
# itself it ends 3 s after its last program, and a program started in those seconds
# meets a server on its way out. wineserver -p returns once the server listens.
start_wineserver() {
    timeout 30 wineserver -w || fail "the wineserver before ends within 30 s"
    timeout 60 wineserver -p >>"$tmp/wine.log" 2>&1 || fail "a persistent wineserver starts (see wine.log)"
}

# Brings the virtual desktop up before the game starts: a program whose first
# window is created while wine is still starting the desktop has been seen to
# fail there (allegro_init() then finds no window). wineserver -k ends it.
start_desktop() {
    (wine explorer /desktop=Default,"$desktop" >>"$tmp/wine.log" 2>&1 &)
    wl_wait 30 desktop_up || {
        echo "wine test: wine's desktop did not come up: no mapped top-level window of explorer.exe, $desktop, named as wine names its desktop; the X windows:" >&2
        xwininfo -root -children >&2 || true
        exit 1
    }
}

# True when wine's desktop is a mapped top-level X window of explorer.exe, of the
# size asked for and named as wine names it: "Default - Wine desktop" (the desktop's
# name in front: wine 8) or "Wine Desktop" (wine 10, whatever the name).
desktop_up() {
    local id
    id=$(xwininfo -root -children 2>/dev/null |
        grep -E '^ +0x[0-9a-f]+ "(Default - Wine desktop|Wine Desktop)": \("explorer\.exe" "explorer\.exe"\) +'"$desktop"'\+0\+0 ' |
        awk '{ print $1; exit }')
    [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# --- screen ----------------------------------------------------------------

# Takes a screenshot of the whole X screen into $tmp/NNN-<name>.png, numbered in
# the order taken (a file keeps the count: this runs in command substitutions);
# prints its path. The file is always RGB: a screen of black and white only (the
# dialog without a window manager) would otherwise be saved in grey, which
# ImageMagick 7 (Debian 13) then reads back as one value a pixel, not three.
shot() {
    local n file
    n=$(($(cat "$tmp/shot-count" 2>/dev/null || echo 0) + 1))
    echo "$n" >"$tmp/shot-count"
    file=$tmp/$(printf '%03d' "$n")-$1.png
    import -window root "PNG24:$file"
    echo "$file"
}

# Counts the pixels within tolerance of the colour "r g b" in the rectangle
# x y w h of the game's screen in a screenshot (coordinates of the program's
# screen; win_x and win_y give where it lies on the X screen).
count_colour() {
    local file=$1 rgb=$2 tol=$3 x=$4 y=$5 w=$6 h=$7
    convert "$file" -crop "${w}x${h}+$((win_x + x))+$((win_y + y))" +repage -depth 8 txt:- |
        awk -v rgb="$rgb" -v tol="$tol" '
            BEGIN { split(rgb, t, " ") }
            NR > 1 {
                if (!match($0, /\([0-9]+,[0-9]+,[0-9]+/)) next
                split(substr($0, RSTART + 1, RLENGTH - 1), c, ",")
                d1 = c[1] - t[1]; d2 = c[2] - t[2]; d3 = c[3] - t[3]
                if (d1 < 0) d1 = -d1; if (d2 < 0) d2 = -d2; if (d3 < 0) d3 = -d3
                if (d1 <= tol && d2 <= tol && d3 <= tol) n++
            }
            END { print n + 0 }'
}
count_text_pixels() { count_colour "$1" "$text_rgb" "$tolerance" "$2" "$3" "$4" "$5"; }

# True when at least the share pct of the rectangle is in text_color.
mostly_text() {
    local file=$1 x=$2 y=$3 w=$4 h=$5 pct=$6 n
    n=$(count_text_pixels "$file" "$x" "$y" "$w" "$h")
    [ $((n * 100)) -ge $((w * h * pct)) ]
}

# True when the outline x1..x2, y1..y2 is drawn in text_color (each of its four
# sides at least 95 %).
has_frame() {
    local file=$1 x1=$2 y1=$3 x2=$4 y2=$5
    local w=$((x2 - x1 + 1)) h=$((y2 - y1 + 1))
    mostly_text "$file" "$x1" "$y1" "$w" 1 95 &&
        mostly_text "$file" "$x1" "$y2" "$w" 1 95 &&
        mostly_text "$file" "$x1" "$y1" 1 "$h" 95 &&
        mostly_text "$file" "$x2" "$y1" 1 "$h" 95
}

# Text of at least min pixels in text_color inside the rectangle.
has_text() {
    local file=$1 x=$2 y=$3 w=$4 h=$5 min=$6
    [ "$(count_text_pixels "$file" "$x" "$y" "$w" "$h")" -ge "$min" ]
}

# Screens, recognised by what the game draws in text_color.
is_menu() {
    # The frame x 93-543, y 40-92 and the title "TESSORA" at (100, 50) inside it:
    # its top-left ink starts within a few pixels of (100, 50).
    has_frame "$1" 93 40 543 92 &&
        has_text "$1" 100 50 440 40 150 &&
        ! has_text "$1" 94 41 6 50 3 && ! has_text "$1" 94 41 449 9 3
}
is_play_screen() {
    # "Score:" at (20, 50); "Clear all lines(x)" / "powers left:0" at (20, 200/210).
    has_text "$1" 20 50 150 40 60 && has_text "$1" 20 200 144 8 40 &&
        has_text "$1" 20 210 112 8 30 && ! has_frame "$1" 93 40 543 92
}
is_name_entry() {
    # "!NEW HIGH SCORE!" at (108, 50), "Enter your name:" at (20, 200), the caret
    # after $2 typed characters (x = 150 + 8 each, y 198-208), nothing at y 210.
    local caret=$((150 + 8 * $2))
    has_text "$1" 108 50 400 40 100 && has_text "$1" 20 200 128 8 40 &&
        mostly_text "$1" "$caret" 198 1 11 100 && ! has_text "$1" 20 210 112 8 5
}
is_game_over() {
    # The frame x 140-490, y 40-92 around "!!!GAME OVER!!!" at (150, 50), and
    # "Your score was:" at (50, 200).
    has_frame "$1" 140 40 490 92 && has_text "$1" 150 50 330 40 100 &&
        has_text "$1" 50 200 300 40 100 && ! has_frame "$1" 93 40 543 92
}

# Waits up to $2 seconds for the screen to satisfy check $1 (with its extra
# arguments); prints the last screenshot's path; false on timeout.
wait_for_screen() {
    local check=$1 seconds=$2 status=0; shift 2
    # A screenshot and its checks cost some 0.1 s of a core each: every 0.2 s is enough.
    local WL_POLL=0.2
    last_shot=
    wl_wait -p "$game_pid" "$seconds" screen_shows "$check" "$@" || status=$?
    echo "$last_shot"
    [ "$status" -eq 0 ]
}
# screen_shows CHECK ARG...: a screenshot, named after the check, satisfies it; its path
# is left in last_shot.
screen_shows() {
    local check=$1; shift
    last_shot=$(shot "$check")
    "$check" "$last_shot" "$@"
}

# --- input -------------------------------------------------------------------

# A click at (x, y) of the program's screen: under wine the window takes keys
# after it. Keys go in once the X server sends them to the game's window (see
# keys_reach_game); what wine makes of the click comes before them, in the order of
# its events. In a window that must happen within 5 s. Full screen under openbox it
# often does not (after the click before a 4, once or twice in five of the six runs
# here that came this far): the game's window is managed, in the full-screen
# state, and the focus stays on openbox's own check window (_NET_SUPPORTING_WM_CHECK,
# named "Openbox", where it parks the focus that no client holds). That glitch between
# wine's full-screen window and the window manager is counted, printed with the
# desktop's totals and the test's, and the round goes on; the key after it is lost and
# counted as not taken (quit_and_time), as before. (A 4 is also lost now and then with
# the focus on the game's window: full-screen DirectDraw under wine, see above.)
click_at() {
    xdotool mousemove $((win_x + $1)) $((win_y + $2)) click 1
    wl_wait 5 keys_reach_game && return 0
    local focus
    focus=$(xdotool getwindowfocus -f 2>&1)
    focus="$focus $(xwininfo -id "$focus" 2>/dev/null | sed -n 's/^xwininfo: Window id: [^ ]* //p')"
    if [ "${mode:-}" = full ]; then
        focus_not_given=$((focus_not_given + 1)) focus_not_given_all=$((focus_not_given_all + 1))
        echo "   (${desktop_name:-full screen}: the focus is on window $focus, not the game's window $win_id, 5 s after a click into it)"
        return 0
    fi
    fail "after a click into the game's window $win_id the X server sends keys there (the focus is on $focus)"
}

# True when the X server sends keys to the game's window: the focus is on it, inside
# it, or on a window it lies in (wine's desktop; the root or PointerRoot, 1, without a
# window manager, where keys go to the window under the pointer that the click left
# there). Under openbox the focus follows the click a moment later.
keys_reach_game() {
    local focus
    focus=$(xdotool getwindowfocus -f 2>/dev/null) || return 1
    [ "$focus" -eq 1 ] || [ "$focus" -eq "$win_id" ] && return 0
    xwininfo -tree -id "$focus" 2>/dev/null | grep -qi "^ *$(printf '0x%x' "$win_id") " && return 0
    xwininfo -tree -id "$win_id" 2>/dev/null | grep -qi "^ *$(printf '0x%x' "$focus") "
}

# Holds each key for $hold seconds: for the keys that the program polls in
# key[].
press() { hold_keys "$hold" "$@"; }

# Types keys that the program takes from its key queue: held only 0.1 s, as
# Allegro repeats a key in the queue once it has been held for 250 ms.
type_keys() { hold_keys 0.1 "$@"; }

hold_keys() {
    local seconds=$1 k
    shift
    for k in "$@"; do
        xdotool keydown "$k"
        sleep "$seconds" # the rule is a time: a key held so long that the program sees it
        xdotool keyup "$k"
    done
}

game_running() { kill -0 "$game_pid" 2>/dev/null; }
game_ended() { ! game_running; }

# The share of the well's column $2 (0 to 9) in rows 0 to 11 that a block covers in
# screenshot $1, in pixels: the empty well is dark (no channel above 120), blocks are
# bright.
column_ink() {
    convert "$1" -crop "20x240+$((win_x + 220 + 20 * $2))+$((win_y + 40))" +repage -depth 8 txt:- |
        awk -F'[(),]' 'NR > 1 { m = $3; if ($4 > m) m = $4; if ($5 > m) m = $5; if (m > 120) n++ } END { print n + 0 }'
}

# Holds Left in the game, gives the keyboard to another X window (an xmessage), lets
# Left go there and comes back to the game with a click, as a player would. Wine's
# desktop window loses the X focus, but the program inside it is not deactivated, so
# the library never hears of the release. Then Right is held for up to a second: it
# takes the piece from the left wall to the right one, unless Left is still held and
# pulls it back. Prints the last screenshot's path; returns 1 when Left stayed held, 2
# when Left did not reach the wall, 3 when the other window did not show.
left_let_go_elsewhere() {
    local desktop_window other file
    desktop_window=$(xdotool search --name '^(Default - Wine desktop|Wine Desktop)$' | head -1)
    xmessage -title another-window -geometry 200x40+850+700 "another window" >>"$tmp/wine.log" 2>&1 &
    other=$!
    other_id=
    wl_wait -p "$other" 5 other_window_shows || { kill "$other"; echo "no xmessage window"; return 3; }
    click_at 320 470
    # Left is held until the piece stands at the left wall (a second at the most).
    xdotool keydown Left
    last_shot=
    wl_wait 1 piece_at_wall left || true
    xdotool windowfocus --sync "$other_id"
    xdotool keyup Left
    xdotool windowfocus --sync "$desktop_window"
    click_at 320 470
    file=$(shot left-let-go-elsewhere)
    [ "$(column_ink "$file" 0)" -ge 200 ] || { kill "$other"; echo "$file"; return 2; }
    # Right is held until the piece stands at the right wall, a second at the most.
    xdotool keydown Right
    wl_wait 1 piece_at_wall right || true
    xdotool keyup Right
    kill "$other"
    file=$(shot right-after-return)
    echo "$file"
    [ "$(column_ink "$file" 9)" -ge 200 ] && [ "$(column_ink "$file" 0)" -lt 50 ]
}
# True once the xmessage of left_let_go_elsewhere has a window; other_id is its id.
other_window_shows() {
    other_id=$(xdotool search --name "^another-window$" 2>/dev/null | head -1 || true)
    [ -n "$other_id" ]
}
# piece_at_wall left|right: a screenshot shows the piece in the well's first (or
# last) column and nothing in the other one.
piece_at_wall() {
    local near=0 far=9
    [ "$1" = right ] && near=9 far=0
    last_shot=$(shot "at-$1-wall")
    [ "$(column_ink "$last_shot" "$near")" -ge 200 ] && [ "$(column_ink "$last_shot" "$far")" -lt 50 ]
}

# Waits up to $1 seconds for a window named "tessora" whose client area is
# $2 x $3 (Allegro first shows its window small and outside the screen, and
# sizes it when it sets a mode). Sets win_x, win_y to the client area's
# top-left corner on the X screen (inside wine's frame: borders alike on the
# sides and the bottom, the caption on top) and frame_x, frame_y, frame_w,
# frame_h to the whole window.
find_window() {
    wl_wait -p "$game_pid" "$1" window_of_size "$2" "$3"
}
# window_of_size W H: the find of find_window, once.
window_of_size() {
    local cw=$1 ch=$2 id info border
        for id in $(xdotool search --name '^tessora$' 2>/dev/null || true); do
            info=$(xwininfo -id "$id" 2>/dev/null) || continue
            frame_x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
            frame_y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
            frame_w=$(sed -n 's/.*Width: *//p' <<<"$info")
            frame_h=$(sed -n 's/.*Height: *//p' <<<"$info")
            border=$(((frame_w - cw) / 2))
            if [ "$frame_x" -ge 0 ] && [ "$border" -ge 0 ] && [ "$border" -le 10 ] &&
                [ $((frame_h - ch - border)) -ge 0 ] && [ $((frame_h - ch - border)) -le 40 ]; then
                win_x=$((frame_x + border)) win_y=$((frame_y + frame_h - ch - border))
                win_id=$id
                return 0
            fi
        done
    return 1
}

# --- the run -----------------------------------------------------------------

# A highs.dat as the game writes it on Windows (CR LF line ends), all of whose
# scores are negative, so that a game with score 0 earns place 1.
write_prepared_scores() {
    printf 'p1\r\n-1\r\np2\r\n-2\r\np3\r\n-3\r\np4\r\n-4\r\np5\r\n-5\r\n' >"$1"
}

# The graphics-mode dialog (a 313x159 box centred in the 320x200 mode, at 3, 20):
# white with black text, frames and the selection bar. Its driver list is at
# (16, 28) of the box, entries 8 pixels apart.
readonly list_x=19 list_y=50
dialog_drawn() {
    [ "$(count_colour "$1" "255 255 255" 0 3 20 313 159)" -ge 30000 ] &&
        [ "$(count_colour "$1" "0 0 0" 0 3 20 313 159)" -ge 3000 ]
}

# Waits up to $1 seconds for the dialog to be drawn in its window with no key, no
# click and no pointer motion from the test (the pointer was put in the screen's
# corner before the game started); prints the last screenshot's path. The window is
# looked for again each time, as it may still move once it has its size (this runs
# in a command substitution: the caller looks for it once more afterwards).
wait_dialog_unprompted() {
    local status=0 WL_POLL=0.2
    last_shot=
    wl_wait -p "$game_pid" "$1" dialog_shows_drawn || status=$?
    echo "$last_shot"
    [ "$status" -eq 0 ]
}
dialog_shows_drawn() {
    find_window 5 320 200 || true
    last_shot=$(shot dialog-unprompted)
    dialog_drawn "$last_shot"
}
# Where the dialog's window is, for a failure's message: the windows named
# "tessora" with their places, and the client area that find_window takes.
window_place() {
    local tree
    tree=$(xwininfo -root -tree 2>/dev/null | grep '"tessora"' | sed 's/^ *//' | tr '\n' ';')
    find_window 1 320 200 && echo "windows: $tree client area taken at $win_x,$win_y" ||
        echo "windows: ${tree:-none}; none with a 320x200 client area"
}
# Prints " (the dialog is still up: Return was not taken)" when the 320x200 window
# still shows the dialog; for a failure's message.
dialog_still_up() {
    local file
    find_window 1 320 200 && file=$(shot dialog-still-up) && dialog_drawn "$file" &&
        echo " (the dialog is still up: Return was not taken)"
    return 0
}
# The list's highlight bar (dark) on entry $2.
dialog_selects() {
    local y=$((list_y + 8 * $2))
    [ "$(count_colour "$1" "0 0 0" 60 $((list_x + 2)) "$y" 150 8)" -ge 600 ]
}

# True when wine draws the program's icon in the caption of its framed window:
# a 16x16 block near the frame's left edge, between its top and the client
# area, equals the icon's 16x16 image laid over the caption's colour, within a
# few pixels. (Wine 10's caption is taller than wine 8's: the icon lies 8
# pixels below the frame's top there, 2 to 6 under wine 8.)
has_icon() {
    local file=$1 caption best=256 dx dy n small
    caption=$(convert "$file" -crop "1x1+$((frame_x + frame_w - 80))+$((frame_y + 4))" -depth 8 \
        -format '%[pixel:p{0,0}]' info:)
    small=$(identify -format '%p %w %h\n' "$icon" | awk '$2 == 16 && $3 == 16 { print $1; exit }')
    [ -n "$small" ] || { echo "wine test: $icon has no 16x16 image" >&2; return 1; }
    convert "$icon[$small]" -background "$caption" -flatten "$tmp/icon.png"
    for dx in 2 3 4 5 6 7 8; do
        for dy in $(seq 2 $((win_y - frame_y - 16))); do
            convert "$file" -crop "16x16+$((frame_x + dx))+$((frame_y + dy))" +repage "$tmp/caption.png"
            n=$(compare -metric AE -fuzz 8% "$tmp/caption.png" "$tmp/icon.png" null: 2>&1 || true)
            n=${n%% *}
            [ "${n%.*}" -lt "$best" ] && best=${n%.*}
        done
    done
    [ "$best" -le 8 ]
}

# The images of the icon group ALLEGRO_ICON (or the group $2, as windres names it) in a
# Windows program, "SIZE BITS" a line, as windres reads them back from its resources.
icon_group() {
    x86_64-w64-mingw32-windres -J coff -O rc -i "$1" -o "$tmp/resources.rc" || return 1
    awk -v group="${2:-\"ALLEGRO_ICON\"}" '$1 == group && $2 == 14 { inside = 1; next }
        inside && /^END/ { exit }
        inside && /Element no/ {
            # "\020\020\000\000", 1, 32, ...: width and height in octal escapes (0 for 256),
            # colours, padding; planes; bits per pixel
            w = substr($0, index($0, "\"") + 2, 3)
            n = 0
            for (i = 1; i <= 3; i++) n = n * 8 + substr(w, i, 1)
            split($0, field, ",")
            gsub(/ /, "", field[3])
            print (n ? n : 256), field[3]
        }' "$tmp/resources.rc"
}

# --- quitting ------------------------------------------------------------------

# The close request a window manager sends when the window's close button is
# clicked (WM_DELETE_WINDOW), by the helper that the real-window tests use; built
# here from its source.
wm_delete_window() {
    if [ ! -x "$tmp/wm_delete_window" ]; then
        cc -O2 -o "$tmp/wm_delete_window" "$repo/tests/e2e/wm_delete_window.c" -lX11 ||
            fail "the helper that sends WM_DELETE_WINDOW builds (cc, libx11-dev)"
    fi
    "$tmp/wm_delete_window" "$1"
}

# One round: starts the game, sees the dialog drawn unprompted, accepts
# "Auto windowed" (Down Down, mode window) or "Autodetect" (mode full) with Return,
# waits for the menu in a window or on the whole screen, and quits by $2 (close or 4). Appends the quit's
# milliseconds to quit_ms, or counts a hang (no end within quit_limit seconds:
# the game is killed and the rounds go on).
quit_round() {
    local mode=$1 how=$2 file mode_label=
    [ "$mode" = dialog ] && mode_label=dialog
    xdotool mousemove 0 0
    (cd "$tmp/game" && exec timeout "$wine_timeout" wine tessora.exe) >>"$tmp/wine.log" 2>&1 &
    game_pid=$!
    find_window 60 320 200 || fail "$desktop_name: the dialog's 320x200 window appears"
    file=$(wait_dialog_unprompted 20) ||
        fail "$desktop_name: the dialog is drawn with no key, click or pointer motion ($file; $(window_place))"
    find_window 5 320 200 || fail "$desktop_name: the dialog's 320x200 window is still there"
    dialogs_drawn=$((dialogs_drawn + 1))
    if [ "$mode" = dialog ]; then
        quit_and_time close
        return
    fi
    # Keys after a click; Return accepts only with the pointer on the driver list.
    click_at 160 192
    xdotool mousemove $((win_x + 100)) $((win_y + list_y + 2))
    # No picture shows when the dialog has seen the pointer on its list (the list draws
    # no focus of its own): Allegro's input thread is given half a second to read it.
    sleep 0.5 # a time, as nothing else tells: the dialog reading the pointer's move
    if [ "$mode" = window ]; then
        type_keys Down
        file=$(wait_for_screen dialog_selects 5 1) || fail "$desktop_name: Down in the dialog selects the second entry ($file)"
        type_keys Down
        file=$(wait_for_screen dialog_selects 5 2) || fail "$desktop_name: Down Down in the dialog selects \"Auto windowed\" ($file)"
    fi
    press Return
    if [ "$mode" = full ]; then
        find_window 30 640 480 && [ "$win_x" -eq 0 ] && [ "$win_y" -eq 0 ] ||
            fail "$desktop_name: \"Autodetect\" fills the 640x480 screen"
    else
        find_window 30 640 480 && [ "$(xwininfo -id "$win_id" | sed -n 's/.*Map State: *//p')" = IsViewable ] ||
            fail "$desktop_name: \"Auto windowed\" opens a 640x480 window that shows$(dialog_still_up)"
    fi
    file=$(wait_for_screen menu_in_window 30) || fail "$desktop_name: the menu shows ($file)"
    find_window 5 640 480 || fail "$desktop_name: the game's 640x480 window is still there"
    quit_and_time "$how"
}
# menu_in_window FILE: the menu shows in the 640x480 window, looked for again each time:
# the window may still move once it has its size (under openbox on two busy cores it was
# once found at another place first, and the menu then never showed there).
menu_in_window() { window_of_size 640 480 && is_menu "$1"; }

# Quits the running game by $1 (close or 4) and waits for its end (see quit_round).
quit_and_time() {
    local how=$1 t0 t1 status=0
    if [ "$how" = close ]; then
        t0=$(date +%s%N)
        wm_delete_window "$win_id" || fail "$desktop_name: WM_DELETE_WINDOW sent to window $win_id"
    else
        click_at 320 470
        t0=$(date +%s%N)
        press 4
    fi
    wl_wait "$quit_limit" game_ended || true
    t1=$(date +%s%N)
    # Full-screen DirectDraw under wine loses the keys now and then (see above), and a
    # window may take the focus after the 4 on a busy machine: a 4 that left the menu on
    # the screen was not taken (counted and printed), and the close button ends that
    # game. A game that has taken its window down and still runs hung in its exit.
    local file
    if game_running && [ "$how" = 4 ] && file=$(shot lost-4) && is_menu "$file"; then
        echo "   ($desktop_name: 4 was not taken, the menu still shows; closing)"
        keys_lost=$((keys_lost + 1))
        how=close
        t0=$(date +%s%N)
        wm_delete_window "$win_id" || fail "$desktop_name: WM_DELETE_WINDOW sent to window $win_id"
        wl_wait "$quit_limit" game_ended || true
        t1=$(date +%s%N)
    fi
    if game_running; then
        hangs+=("$how${mode_label:+ $mode_label}")
        record_hang "$desktop_name-${#hangs[@]}-$how${mode_label:+-$mode_label}" "$mode"
        kill "$game_pid" 2>/dev/null || true
        timeout 30 wineserver -k || true
        wait "$game_pid" 2>/dev/null || true
        start_wineserver
    else
        wait "$game_pid" || status=$?
        [ "$status" -eq 0 ] || fail "$desktop_name: quitting by $how ends the program with exit status 0 (got $status)"
        quit_ms+=("$how${mode_label:+-$mode_label} $(((t1 - t0) / 1000000))")
    fi
    game_pid=
}

# record_hang NAME MODE: what a hung game shows and where each of its threads waits,
# before it is killed. The screenshot goes to $keep: past the dialog, a menu still on
# the screen means that the game never took the request (a key lost while the window
# took the focus, say); a game stuck in its exit has taken its window down already.
# winedbg's "bt all" (every thread of every process in the prefix) goes to
# $keep/hang-NAME.bt.txt, and each thread of the game is printed on one line, its
# innermost frames first: the functions of wine's DLLs by name, the program's own code
# as offsets into tessora.exe (the zip's program is stripped; an unstripped link of the
# same build has the same addresses). winedbg gets 60 s: a backtrace must never hang
# the test.
record_hang() {
    local name=${1//[^A-Za-z0-9-]/-} file status= screen
    file=$keep/hang-$name.bt.txt
    mkdir -p "$keep"
    screen=$(shot "hang-$name")
    cp "$screen" "$keep/" 2>/dev/null || true
    if [ "$2" != dialog ] && is_menu "$screen"; then
        echo "   (the game hung with the menu still on the screen: $(basename "$screen"))"
    fi
    timeout -k 5 60 winedbg --command "bt all" </dev/null >"$file" 2>&1 || status=$?
    echo "   (the game hung: the backtrace of its threads is in $file${status:+, winedbg status $status})"
    awk '
        function flush() { if (line != "") print "     " line; line = "" }
        /^Backtracing for thread/ {
            flush()
            game = $0 ~ /tessora[^\\]*\.exe\)/
            if (game) { line = "thread " $4 ":"; frames = 0 }
            next
        }
        !game || !/^(=>)? *[0-9]+ 0x[0-9a-f]+ / || frames >= 14 { next }
        {
            f = ""
            if (match($0, / in tessora[^ ]* \(\+0x[0-9a-f]+\)/)) {
                f = substr($0, RSTART + 4, RLENGTH - 5); sub(/ \(/, "", f)
            } else if (match($0, /[A-Za-z_][A-Za-z0-9_]*\+0x[0-9a-f]+\(/)) {
                f = substr($0, RSTART, RLENGTH - 1); sub(/\+0x[0-9a-f]+$/, "", f)
            } else if (match($0, / in [a-z0-9_]+ \(\+0x[0-9a-f]+\)/)) {
                f = substr($0, RSTART + 4, RLENGTH - 5); sub(/ \(/, "", f)
            }
            if (f != "" && f !~ /^(BaseThreadInitThunk|RtlUserThreadStart|__wine_pop_frame)$/) {
                line = line (frames ? " < " : " ") f; frames++
            }
        }
        END { flush() }
    ' "$file" || true
}

# quit_rounds NAME MODE N: N rounds quit by the close button and N by 4, in turn;
# passes when none hung, and prints the quit times.
quit_rounds() {
    desktop_name=$1
    local mode=$2 n=$3 i
    hangs=() quit_ms=() dialogs_drawn=0 keys_lost=0 focus_not_given=0
    # The close button during the dialog, then quits from the menu.
    quit_round dialog close
    for i in $(seq "$n"); do
        quit_round "$mode" close
        quit_round "$mode" 4
    done
    pass "$desktop_name: the dialog was drawn with no input in all $dialogs_drawn rounds"
    local dialog_ms close_ms four_ms
    dialog_ms=$(printf '%s\n' "${quit_ms[@]}" | awk '$1 == "close-dialog" { printf "%s ", $2 }')
    close_ms=$(printf '%s\n' "${quit_ms[@]}" | awk '$1 == "close" { printf "%s ", $2 }')
    four_ms=$(printf '%s\n' "${quit_ms[@]}" | awk '$1 == "4" { printf "%s ", $2 }')
    echo "   ($desktop_name: quit times in ms, close button in the dialog: ${dialog_ms:-none}; in the menu: ${close_ms:-none}; 4: ${four_ms:-none}; 4 not taken: $keys_lost; the focus not given after a click: $focus_not_given)"
    local rounds=$((2 * n + 1))
    [ ${#hangs[@]} -eq 0 ] ||
        fail "$desktop_name: every quit ends the program within $quit_limit s (${#hangs[@]} of $rounds hung and were killed: ${hangs[*]})"
    pass "$desktop_name: the close button in the dialog, and $n quits by the close button and $n by 4 in the menu, each ended the program within $quit_limit s with exit status 0"
}

# The version resource and the manifest, read back through Windows' own calls
# (GetFileVersionInfo, VerQueryValue, FindResource) by a small program run under wine:
# the changelog's version and year, asInvoker, the four supportedOS entries, and
# per-monitor DPI awareness, so that Windows does not stretch the window on a high-DPI
# screen.
check_resources() {
    local exe=$1 reader=$tmp/read_resources.exe out version year manifest id
    x86_64-w64-mingw32-gcc -O2 -o "$reader" "$repo/tests/e2e/read_resources.c" -lversion >>"$tmp/wine.log" 2>&1 ||
        fail "tests/e2e/read_resources.c cross-compiles"
    out=$(cd "$(dirname "$exe")" && timeout 120 wine "$reader" "$(basename "$exe")" 2>>"$tmp/wine.log" | tr -d '\r') ||
        fail "the version resource and the manifest of tessora.exe are there to read: $out"
    version=$(dpkg-parsechangelog -l "$repo/debian/changelog" -S Version)
    version=${version#*:}
    version=${version%-*}
    # The year of the version's first entry.
    year=$(dpkg-parsechangelog -l "$repo/debian/changelog" --all --format rfc822 |
        awk -v v="$version" '/^Version: / { u = $2; sub(/^[0-9]+:/, "", u); sub(/-[^-]*$/, "", u) }
          /^Timestamp: / && u == v { t = $2 } END { print t }')
    year=$(date -u -d "@$year" +%Y)
    local fixed=$version
    while [ "$(tr -cd . <<<"$fixed" | wc -c)" -lt 3 ]; do fixed=$fixed.0; done
    local line
    for line in "fixed: $fixed" "ProductName: Tessora" "ProductVersion: $version" "FileVersion: $version" \
        "FileDescription: Tessora, a falling-block puzzle game" \
        "LegalCopyright: Copyright $year the Tessora authors, Expat licence" "OriginalFilename: tessora.exe"; do
        grep -qxF "$line" <<<"$out" || fail "tessora.exe's version resource has \"$line\" (it reads: $(sed -n '/^manifest:/q; p' <<<"$out" | tr '\n' ';'))"
    done
    pass "tessora.exe's version resource: Tessora $version ($fixed), copyright $year, its description and file name"
    manifest=$(sed -n '/^manifest:$/,$p' <<<"$out" | sed 1d)
    [ -n "$manifest" ] || fail "tessora.exe has an application manifest"
    grep -q '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' <<<"$manifest" ||
        fail "the manifest asks for asInvoker: $manifest"
    for id in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
        1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
        grep -q "<supportedOS Id=\"{$id}\"/>" <<<"$manifest" || fail "the manifest names the supported Windows {$id}"
    done
    grep -q '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>' <<<"$manifest" &&
        grep -q '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' <<<"$manifest" ||
        fail "the manifest declares per-monitor DPI awareness (PerMonitorV2, PerMonitor; true/pm): $manifest"
    grep -q "<assemblyIdentity [^>]*version=\"$fixed\"" <<<"$manifest" || fail "the manifest's identity has version $fixed"
    pass "tessora.exe's manifest: asInvoker, Windows 7, 8, 8.1 and 10/11 supported, per-monitor DPI aware (PerMonitorV2, PerMonitor), version $fixed"
}

main() {
    local start=$SECONDS file f
    for f in wine wineserver Xvfb xdotool xmessage xwininfo xprop import convert compare unzip x86_64-w64-mingw32-windres x86_64-w64-mingw32-gcc dpkg-parsechangelog openbox cc; do
        need "$f"
    done
    [ -f "$zip" ] || { echo "wine test: $zip not found; run scripts/build-windows first" >&2; exit 1; }
    [ -f "$icon" ] || { echo "wine test: $icon not found; run scripts/build-windows first" >&2; exit 1; }

    keep=$(dirname "$zip")/wine-test-failure
    rm -rf "$keep"
    tmp=$(mktemp -d /tmp/tessora-wine.XXXXXX)
    mkdir -p "$tmp/game"
    unzip -q "$zip" -d "$tmp/game"
    for f in tessora.exe gamegfx.dat README.txt; do
        [ -f "$tmp/game/$f" ] || fail "the zip holds $f"
    done
    pass "the zip holds tessora.exe, gamegfx.dat and README.txt"
    [ "$(icon_group "$tmp/game/tessora.exe" | tr '\n' ' ')" = "16 32 24 32 32 32 48 32 256 32 " ] ||
        fail "tessora.exe holds the icon ALLEGRO_ICON at 16, 24, 32, 48 and 256 pixels in 32 bits (it has: $(icon_group "$tmp/game/tessora.exe" | tr '\n' ';'))"
    pass "tessora.exe holds the icon ALLEGRO_ICON at 16, 24, 32, 48 and 256 pixels in 32 bits"
    write_prepared_scores "$tmp/game/highs.dat"

    start_xvfb 1024x768
    make_prefix
    check_resources "$tmp/game/tessora.exe"
    echo "== 1. wine's virtual desktop, no window manager: a whole session"
    start_desktop

    # The game runs in the folder it was unpacked into, as after a double-click.
    xdotool mousemove 0 0
    (cd "$tmp/game" && exec timeout "$wine_timeout" wine tessora.exe) >>"$tmp/wine.log" 2>&1 &
    game_pid=$!

    # 1. The graphics-mode dialog in a 320x200 window, drawn with no input. The
    #    window is then activated by a click below the dialog's box (where the
    #    dialog ignores it): activating it before Allegro has set the dialog's
    #    mode has been seen to cost the keyboard later. The pointer then rests
    #    on the driver list (moved, not clicked: a click on the list just
    #    before a key has also been seen to cost the keyboard), where Down
    #    moves the selection and Return accepts it.
    find_window 60 320 200 || fail "the game's window appears under wine with the dialog's 320x200 mode"
    pass "the game's window \"tessora\" shows the dialog's 320x200 mode (window ${frame_w}x${frame_h} at $frame_x,$frame_y)"
    file=$(wait_dialog_unprompted 20) && dialog_selects "$file" 0 ||
        fail "the graphics-mode dialog is drawn with no key, click or pointer motion, \"Autodetect\" selected ($file; $(window_place))"
    find_window 5 320 200 || fail "the dialog's 320x200 window is still there"
    pass "the graphics-mode dialog is drawn with no key, click or pointer motion, \"Autodetect\" selected"
    click_at 160 192
    has_icon "$file" || fail "the window's caption shows the program's icon ($icon)"
    pass "the window's caption shows the program's icon (the ALLEGRO_ICON resource)"
    xdotool mousemove $((win_x + 100)) $((win_y + list_y + 2))
    # No picture shows when the dialog has seen the pointer on its list (the list draws
    # no focus of its own): Allegro's input thread is given half a second to read it.
    sleep 0.5 # a time, as nothing else tells: the dialog reading the pointer's move
    type_keys Down
    file=$(wait_for_screen dialog_selects 5 1) || fail "Down in the dialog moves the selection to the second entry ($file)"
    type_keys Down
    file=$(wait_for_screen dialog_selects 5 2) || fail "Down Down in the dialog selects \"Auto windowed\" ($file)"
    pass "the dialog takes keys: Down Down selects \"Auto windowed\""
    press Return

    # 2. The menu in a 640x480 window.
    find_window 30 640 480 || fail "Return accepts the dialog and the game's window grows to 640x480"
    pass "the game runs in a 640x480 window (client area at $win_x,$win_y)"
    file=$(wait_for_screen is_menu 30) || fail "the menu shows its frame (x 93-543, y 40-92) and title"
    pass "the menu shows its frame (x 93-543, y 40-92) and the title inside it"

    # 3. A game, started with 1 and ended with Esc.
    click_at 320 470
    press 1
    file=$(wait_for_screen is_play_screen 15) || fail "1 starts a game (score and power texts shown)"
    pass "1 starts a game: score and power texts where the play screen has them"
    local left_status=0 t0
    t0=$(date +%s%N)
    file=$(left_let_go_elsewhere) || left_status=$?
    echo "   (Left let go in another window: played in $((($(date +%s%N) - t0) / 1000000)) ms)"
    [ "$left_status" -ne 3 ] || fail "an xmessage window shows beside wine's desktop"
    [ "$left_status" -ne 2 ] || fail "Left held in the game takes the piece to the left wall ($file)"
    [ "$left_status" -eq 0 ] ||
        fail "Left let go while another X window had the keyboard is not held on return: Right takes the piece to the right wall ($file)"
    pass "Left let go while another X window had the keyboard is not held on return: Right then takes the piece to the right wall"
    click_at 320 470
    press Escape

    # 4. After the fade, the name entry: score 0 beats the prepared -1.
    file=$(wait_for_screen is_name_entry 20 0) || fail "Esc ends the game and the name entry opens for score 0"
    pass "Esc ends the game; the name entry opens for the qualifying score 0"
    click_at 320 470
    # One key per character, each once the one before shows.
    local i
    for i in $(seq ${#name_typed}); do
        type_keys "${name_typed:i-1:1}"
        file=$(wait_for_screen is_name_entry 10 "$i") ||
            fail "the typed character \"${name_typed:i-1:1}\" shows (caret after $i characters) ($file)"
    done
    file=$(wait_for_screen is_name_entry 10 ${#name_typed}) ||
        fail "the typed name \"$name_typed\" shows (caret after ${#name_typed} characters)"
    has_text "$file" 150 200 $((8 * ${#name_typed})) 8 30 ||
        fail "the typed name \"$name_typed\" is drawn at (150, 200)"
    pass "the typed name \"$name_typed\" is drawn at (150, 200) with the caret after it"
    press Return

    # 5. highs.dat rewritten with the new entry at place 1, CR LF line ends, in the
    #    player's folder %APPDATA%\Tessora; the prepared one beside the program (an
    #    earlier version's place for it) was taken over from there and is left as it was.
    file=$(wait_for_screen is_game_over 15) || fail "Enter stores the name and the game-over screen shows"
    pass "the game-over screen shows its frame (x 140-490, y 40-92), title and score text"
    local expected scores
    scores=$(printf '%s\n' "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Tessora/highs.dat | head -1)
    expected=$(printf '%s\r\n0\r\np1\r\n-1\r\np2\r\n-2\r\np3\r\n-3\r\np4\r\n-4\r\n' "$name_typed" | od -c)
    [ "$(od -c <"$scores")" = "$expected" ] ||
        fail "highs.dat in %APPDATA%\\Tessora holds $name_typed/0 at place 1 and the old places 1-4 below it: $(od -c <"$scores" | head -5)"
    [ "$(od -c <"$tmp/game/highs.dat")" = "$(write_prepared_scores /dev/stdout | od -c)" ] ||
        fail "the highs.dat beside tessora.exe is left as it was: $(od -c <"$tmp/game/highs.dat" | head -5)"
    [ -z "$(find "$(dirname "$scores")" -name 'highs.dat.*.tmp')" ] || fail "no temporary file is left beside highs.dat"
    pass "highs.dat in %APPDATA%\\Tessora was replaced: $name_typed 0 at place 1, the old places 1-4 below, CR LF line ends; the one beside tessora.exe is unchanged"

    # 6. N back to the menu, 4 to quit with exit status 0.
    click_at 320 470
    press n
    file=$(wait_for_screen is_menu 15) || fail "N returns to the menu"
    pass "N returns to the menu"
    click_at 320 470
    press 4
    local status=0
    wl_wait 30 game_ended || fail "4 ends the program within 30 s"
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -eq 0 ] || fail "the program exits with status 0 (got $status)"
    pass "4 ends the program with exit status 0"

    # 2. The same screen managed by openbox, then bare: no virtual desktop.
    timeout 30 wineserver -k || true
    start_wineserver
    timeout 60 wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >>"$tmp/wine.log" 2>&1 ||
        fail "wine's virtual desktop is turned off in the registry"
    echo "== 2. openbox on a 1024x768 screen: $wm_rounds quits by the close button and $wm_rounds by 4"
    start_openbox
    quit_rounds "openbox" window "$wm_rounds"
    stop_openbox
    echo "== 2. the same screen without a window manager: $bare_rounds quits of each kind"
    quit_rounds "no window manager" window "$bare_rounds"

    # 3. Full screen on a 640x480 screen: the window without a frame over it, the
    #    picture at 1x filling it.
    timeout 30 wineserver -k || true
    start_xvfb 640x480
    start_wineserver
    echo "== 3. openbox on a 640x480 screen: \"Autodetect\" is full screen"
    start_openbox
    quit_rounds "openbox, full screen" full 2
    stop_openbox

    echo "   (wine test took $((SECONDS - start)) s)"
    finish
}

# Sourced by the other wine tests for these helpers, it runs nothing itself.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    main "$@"
fi
