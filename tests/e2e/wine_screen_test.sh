#!/usr/bin/env bash
# The Windows build's full screen and its window on large screens, under wine, on X
# screens managed by openbox (no virtual desktop):
#   1. 1920x1080: "Autodetect" is a window without a frame over the whole screen, the
#      640x480 picture at 2x (1280x960 at 320,60) on black, in sharp 2x2 blocks; the
#      display's mode (X's and the one Windows reports) is the same before, during and
#      after; a game there pauses when the focus goes to another window, Esc ends it,
#      and the close button ends the program; a second run quits by 4; "DirectDraw
#      accel", the exclusive mode, fails where the screen has no 640x480 mode (Xvfb):
#      the alert says why, and the dialog taken again gives full screen;
#   2. 1920x1080: "Auto windowed" is a 640x480 window (1x) inside the work area;
#   3. 3840x2160 at 192 dpi (wine's LogPixels): the dialog at 3x (960x600), "Auto
#      windowed" and "GDI" a 1920x1440 window of sharp 3x3 blocks inside the work area, and
#      "Autodetect" the picture at 4x (2560x1920 at 640,120);
#   4. wine's virtual desktop of 1920x1080 without a window manager: "Autodetect" is
#      the picture at 2x over the desktop, whose mode stays 1920x1080.
# It prints each picture's size and place and the display's modes.
#
#   tests/e2e/wine_screen_test.sh [tessora-win64.zip]
#
# Exits 0 when every check passed; on failure the screenshots and wine's output are
# kept in wine-screen-test-failure/ beside the zip. As in wine_test.sh, the window takes
# keys after a click into it, and a key is held 0.3 s for a loop that polls key[].
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$repo/tests/e2e/wait_lib.sh"
zip=$(realpath "${1:-${TESSORA_WINDOWS_BUILD:-$repo/build-windows}/tessora-win64.zip}")

# text_color (12, 31, 117) as it comes back from a 16-bit screen.
readonly text_rgb="12 31 117" tolerance=8
readonly hold=0.3 wine_timeout=120

passed=0
tmp=
keep=
xvfb_pid=
openbox_pid=
game_pid=
exclusive=

pass() { passed=$((passed + 1)); echo "ok - $*"; }
fail() {
    echo "not ok - $*"
    if [ -n "$tmp" ] && [ -d "$tmp" ]; then
        mkdir -p "$keep"
        cp "$tmp"/*.png "$tmp"/*.log "$keep"/ 2>/dev/null || true
        echo "   (screenshots and logs kept in $keep)"
    fi
    exit 1
}
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$tmp" ] && WINEPREFIX=$tmp/prefix timeout 30 wineserver -k 2>/dev/null
    stop_screen
    [ -n "$tmp" ] && rm -rf "$tmp"
    return 0
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# --- screens, openbox and wine ------------------------------------------------

# start_screen WxH [bare]: an Xvfb screen of that size (DISPLAY), managed by openbox
# unless bare.
start_screen() {
    rm -f "$tmp/xvfb.display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$tmp/xvfb.display" >>"$tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wl_wait -p "$xvfb_pid" 30 xvfb_answers || fail "Xvfb $1 starts within 30 s"
    [ "${2:-}" != bare ] || return 0
    openbox --sm-disable >>"$tmp/openbox.log" 2>&1 &
    openbox_pid=$!
    local ready
    ready=$(bash "$repo/tests/e2e/wm_ready.sh" 90 2>&1) || fail "openbox manages windows on the $1 screen: $ready"
}
xvfb_answers() {
    local n
    n=$(cat "$tmp/xvfb.display" 2>/dev/null) || n=""
    [[ $n =~ ^[0-9]+$ ]] && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 || return 1
    export DISPLAY=":$n"
}
stop_screen() {
    local pid
    for pid in "$openbox_pid" "$xvfb_pid"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    openbox_pid=""
    xvfb_pid=""
    return 0
}

# A prefix without a virtual desktop or sound; $1 the dpi (LogPixels).
make_prefix() {
    export WINEPREFIX=$tmp/prefix WINEDEBUG=-all HOME=$tmp/home
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    mkdir -p "$HOME"
    timeout 300 wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d "" /f >>"$tmp/wine.log" 2>&1 ||
        fail "wine makes its prefix (status $?)"
    set_dpi 96
}
set_dpi() {
    timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >>"$tmp/wine.log" 2>&1 ||
        fail "wine's LogPixels is set to $1"
}
# wine's desktop: a mapped top-level window of explorer.exe of 1920x1080, named as wine 8
# ("Default - Wine desktop") or wine 10 ("Wine Desktop") names it.
desktop_up() {
    xwininfo -root -children 2>/dev/null |
        grep -qE '^ +0x[0-9a-f]+ "(Default - Wine desktop|Wine Desktop)": \("explorer\.exe" "explorer\.exe"\) +1920x1080\+0\+0 '
}
# A wineserver for one screen, kept until wineserver -k.
start_wineserver() {
    timeout 30 wineserver -w || true
    timeout 60 wineserver -p >>"$tmp/wine.log" 2>&1 || fail "a persistent wineserver starts"
}

# What display_mode.exe reads: "WxH BPP bpp" and the dpi, or the work area ("X Y W H").
windows_display() { (cd "$tmp" && timeout 60 wine display_mode.exe 2>>"$tmp/wine.log" | tr -d '\r'); }
windows_mode() { windows_display | sed -n 's/^mode: //p'; }
x_mode() { xdpyinfo | sed -n 's/^ *dimensions: *\([0-9x]*\) pixels.*/\1/p'; }
# Both, as one line: the X screen's size and the mode Windows reports.
display_modes() { echo "X $(x_mode), Windows $(windows_mode)"; }

# --- the game's window and its picture ---------------------------------------------

# find_window SECONDS W H: a mapped window "tessora" whose client area is W x H; sets
# win_id and win_x, win_y (the client area's corner on the screen). Under a window
# manager the X window is the client area; in wine's virtual desktop wine draws the
# frame into it, borders alike on the sides and the bottom, the caption on top.
find_window() { wl_wait -p "$game_pid" "$1" window_of_size "$2" "$3"; }
window_of_size() {
    local id info x y w h border
    for id in $(xdotool search --name '^tessora$' 2>/dev/null || true); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        grep -q 'Map State: IsViewable' <<<"$info" || continue
        x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
        y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
        w=$(sed -n 's/.*Width: *//p' <<<"$info")
        h=$(sed -n 's/.*Height: *//p' <<<"$info")
        border=$(((w - $1) / 2))
        [ $((w - $1)) -eq $((2 * border)) ] && [ "$border" -ge 0 ] && [ "$border" -le 10 ] &&
            [ $((h - $2 - border)) -ge 0 ] && [ $((h - $2 - border)) -le 40 ] || continue
        win_id=$id win_x=$((x + border)) win_y=$((y + h - $2 - border))
        return 0
    done
    return 1
}

# The window with its frame (openbox's _NET_FRAME_EXTENTS) lies inside the work area
# (_NET_WORKAREA) and the client area is W x H: prints "frame X Y W H in work area X Y
# W H"; false when it is not inside.
inside_work_area() {
    local w=$1 h=$2 ext work l r t b
    ext=$(xprop -id "$win_id" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
    read -r l r t b <<<"${ext:-0 0 0 0}"
    work=$(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | tr -d , | awk '{ print $1, $2, $3, $4 }')
    local wx wy ww wh fx=$((win_x - l)) fy=$((win_y - t)) fw=$((w + l + r)) fh=$((h + t + b))
    read -r wx wy ww wh <<<"$work"
    echo "frame ${fw}x${fh} at $fx,$fy in the work area ${ww}x${wh} at $wx,$wy"
    [ "$fx" -ge "$wx" ] && [ "$fy" -ge "$wy" ] && [ $((fx + fw)) -le $((wx + ww)) ] && [ $((fy + fh)) -le $((wy + wh)) ]
}

# A screenshot of the whole screen into $tmp/NNN-NAME.png; prints its path.
shot() {
    local n file
    n=$(($(cat "$tmp/shot-count" 2>/dev/null || echo 0) + 1))
    echo "$n" >"$tmp/shot-count"
    file=$tmp/$(printf '%03d' "$n")-$1.png
    import -window root "PNG24:$file"
    echo "$file"
}

# picture FILE: the picture (at pic_x, pic_y of the window, enlarged pic_k times) of a
# screenshot, cut out and brought back to 640x480 by taking one pixel of each block;
# prints the path of that 640x480 file.
picture() {
    local out=${1%.png}-640.png
    convert "$1" -crop "$((640 * pic_k))x$((480 * pic_k))+$((win_x + pic_x))+$((win_y + pic_y))" +repage \
        -sample 640x480 "PNG24:$out"
    echo "$out"
}

# sharp FILE X Y W H K: each K x K block of the rectangle is of one colour (the pixels
# that differ from the rectangle taken apart into blocks and put together again: 0).
sharp() {
    local file=$1 x=$2 y=$3 w=$4 h=$5 k=$6 crop diff
    crop="${w}x${h}+$x+$y"
    diff=$(convert "$file" -crop "$crop" +repage \( +clone -sample "$((w / k))x$((h / k))" -sample "${w}x${h}" \) \
        -compose difference -composite -threshold 0 -format '%[fx:round(mean*w*h)]' info:)
    [ "$diff" -eq 0 ]
}

# The screenshot is black outside the rectangle X Y W H; prints how many pixels are not.
black_outside() {
    local file=$1 x=$2 y=$3 w=$4 h=$5 n
    n=$(convert "$file" -fill black -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" \
        -threshold 0 -format '%[fx:round(mean*w*h)]' info:)
    echo "$n"
    [ "$n" -eq 0 ]
}

# The bounding box of what is not black, as "WxH+X+Y".
drawn_box() { convert "$1" -bordercolor black -border 1 -trim -format '%wx%h+%[fx:page.x-1]+%[fx:page.y-1]' info:; }

# Pixels in text_color in the rectangle x y w h of a 640x480 picture.
text_pixels() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
        awk -v rgb="$text_rgb" -v tol="$tolerance" '
            BEGIN { split(rgb, t, " ") }
            NR > 1 && match($0, /\([0-9]+,[0-9]+,[0-9]+/) {
                split(substr($0, RSTART + 1, RLENGTH - 1), c, ",")
                ok = 1
                for (i = 1; i <= 3; i++) { d = c[i] - t[i]; if (d < -tol || d > tol) ok = 0 }
                n += ok
            }
            END { print n + 0 }'
}
has_text() { [ "$(text_pixels "$1" "$2" "$3" "$4" "$5")" -ge "$6" ]; }
# The menu: its frame's top and bottom lines (x 93-543 at y 40 and 92) and the title.
is_menu() { has_text "$1" 93 40 451 1 420 && has_text "$1" 93 92 451 1 420 && has_text "$1" 100 50 440 40 150; }
is_play_screen() { has_text "$1" 20 50 150 40 60 && ! has_text "$1" 93 40 451 1 420; }
shows_paused() { has_text "$1" 440 400 200 45 200; }
not_paused() { is_play_screen "$1" && ! shows_paused "$1"; }
focus_on() { [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$1" ]; }
# The name entry: "!NEW HIGH SCORE!" at (108, 50), "Enter your name:" at (20, 200).
is_name_entry() { has_text "$1" 108 50 400 40 100 && has_text "$1" 20 200 128 8 40; }

# The graphics-mode dialog at factor dialog_k: its box (3, 20, 313x159 of 320x200) white
# with black text.
dialog_drawn() {
    local k=$dialog_k white
    white=$(convert "$1" -crop "$((313 * k))x$((159 * k))+$((win_x + 3 * k))+$((win_y + 20 * k))" +repage \
        -fill black +opaque white -threshold 0 -format '%[fx:round(mean*w*h)]' info:)
    [ "$white" -ge $((30000 * k * k)) ]
}

# wait_for CHECK SECONDS: a screenshot's picture satisfies CHECK; last_pic, last_shot.
wait_for() {
    local WL_POLL=0.2
    wl_wait -p "$game_pid" "$2" picture_shows "$1"
}
picture_shows() {
    last_shot=$(shot "$1")
    last_pic=$(picture "$last_shot")
    "$1" "$last_pic"
}
dialog_shows() {
    last_shot=$(shot dialog)
    dialog_drawn "$last_shot"
}
# dialog_selects N: the dialog's driver list shows its entry N (from 0) selected, its row
# black (x 21-170, 8 rows from y 50 + 8 N of the 320x200 dialog, enlarged dialog_k times).
dialog_selects() {
    last_shot=$(shot select)
    local k=$dialog_k black
    black=$(convert "$last_shot" -crop "$((150 * k))x$((8 * k))+$((win_x + 21 * k))+$((win_y + (50 + 8 * $1) * k))" +repage \
        -fuzz 10% -fill white +opaque black -negate -threshold 0 -format '%[fx:round(mean*w*h)]' info:)
    [ "$black" -ge $((600 * k * k)) ]
}
# The alert of a failed mode shows (exclusive=no), or the 640x480 mode was taken (yes).
alert_or_exclusive() {
    exclusive=no
    alert_shows && return 0
    window_of_size 640 480 && exclusive=yes
}
# The alert of a failed mode in the dialog's window (the box x 17-302, y 69-130 of 320x200
# white, "Could not set the graphics mode:" in black), and the dialog's box gone.
alert_shows() {
    last_shot=$(shot alert)
    local white black
    white=$(convert "$last_shot" -crop "285x61+$((win_x + 17))+$((win_y + 69))" +repage \
        -fill black +opaque white -threshold 0 -format '%[fx:round(mean*w*h)]' info:)
    black=$(convert "$last_shot" -crop "270x8+$((win_x + 25))+$((win_y + 76))" +repage \
        -fill white +opaque black -negate -threshold 0 -format '%[fx:round(mean*w*h)]' info:)
    [ "$white" -ge 12000 ] && [ "$black" -ge 300 ] && ! dialog_drawn "$last_shot"
}

# --- input ----------------------------------------------------------------------------

# A click at (x, y) of the picture; then the keys go to the game's window.
click_at() {
    xdotool mousemove $((win_x + pic_x + pic_k * $1)) $((win_y + pic_y + pic_k * $2)) click 1
    wl_wait 5 keys_reach_game || fail "after a click into the game's window the X server sends keys there"
}
keys_reach_game() {
    local focus
    focus=$(xdotool getwindowfocus -f 2>/dev/null) || return 1
    # PointerRoot (1) without a window manager: keys go to the window under the pointer.
    [ "$focus" -eq "$win_id" ] || [ "$focus" -eq 1 ] && return 0
    # On a window inside the game's, or on wine's desktop window that holds the game's.
    xwininfo -tree -id "$win_id" 2>/dev/null | grep -qi "^ *$(printf '0x%x' "$focus") " && return 0
    xwininfo -tree -id "$focus" 2>/dev/null | grep -qi "^ *$(printf '0x%x' "$win_id") "
}
press() {
    local k
    for k in "$@"; do
        xdotool keydown "$k"
        sleep "$hold" # a key held so long that a loop polling key[] sees it
        xdotool keyup "$k"
    done
}
game_ended() { ! kill -0 "$game_pid" 2>/dev/null; }

start_game() {
    xdotool mousemove 0 0
    (cd "$tmp/game" && exec timeout "$wine_timeout" wine tessora.exe) >>"$tmp/wine.log" 2>&1 &
    game_pid=$!
}

# accept_dialog K DOWNS: the dialog in its window of 320K x 200K, drawn; DOWNS times
# Down moves the selection ("Autodetect" first, "Auto windowed" third), Return takes it.
accept_dialog() {
    dialog_k=$1
    find_window 60 $((320 * $1)) $((200 * $1)) || fail "the dialog's $((320 * $1))x$((200 * $1)) window appears"
    wl_wait -p "$game_pid" 20 dialog_shows || fail "the dialog is drawn at ${1}x ($last_shot)"
    pic_x=0 pic_y=0 pic_k=$1
    # Keys after a click below the dialog's box; Return takes the entry under the pointer's list.
    xdotool mousemove $((win_x + 160 * $1)) $((win_y + 192 * $1)) click 1
    wl_wait 5 keys_reach_game || fail "the dialog's window takes the keyboard after a click"
    xdotool mousemove $((win_x + 100 * $1)) $((win_y + 52 * $1))
    sleep 0.5 # a time, as nothing else tells: the dialog reading the pointer's move
    local i
    for ((i = 1; i <= $2; i++)); do
        xdotool keydown Down
        sleep 0.1 # a key of the queue, let go before it repeats
        xdotool keyup Down
        wl_wait -p "$game_pid" 5 dialog_selects "$i" || fail "Down $i times in the dialog selects its entry $i ($last_shot)"
    done
    press Return
}

# quit_by close|4: the program ends within 10 s with exit status 0.
quit_by() {
    local status=0
    if [ "$1" = close ]; then
        "$tmp/wm_delete_window" "$win_id" || fail "WM_DELETE_WINDOW sent to the game's window"
    else
        click_at 320 470
        press 4
    fi
    wl_wait 10 game_ended || fail "quitting by $1 ends the program within 10 s"
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -eq 0 ] || fail "quitting by $1 ends the program with exit status 0 (got $status)"
}

# full_screen W H K X Y: after "Autodetect", a window without a frame covers the W x H
# screen at 0,0 and shows the menu at K x, at X, Y, on black, in sharp blocks.
full_screen() {
    local w=$1 h=$2 box outside
    find_window 30 "$w" "$h" || fail "\"Autodetect\" gives a ${w}x${h} window"
    [ "$win_x" -eq 0 ] && [ "$win_y" -eq 0 ] || fail "the full-screen window covers the screen from 0,0 (at $win_x,$win_y)"
    # No frame: the window manager's is none, and the client area at 0,0 leaves no room
    # for one of wine's own.
    local extents
    extents=$(xprop -id "$win_id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [ -z "$openbox_pid" ] || [ "$extents" = "0,0,0,0" ] || fail "the full-screen window has no frame (its extents: $extents)"
    pic_k=$3 pic_x=$4 pic_y=$5
    wait_for is_menu 30 || fail "the menu shows at ${3}x at $4,$5 ($last_shot)"
    box=$(drawn_box "$last_shot")
    [ "$box" = "$((640 * $3))x$((480 * $3))+$4+$5" ] || fail "the picture is $((640 * $3))x$((480 * $3)) at $4,$5 (drawn: $box)"
    outside=$(black_outside "$last_shot" "$4" "$5" $((640 * $3)) $((480 * $3))) ||
        fail "the screen is black around the picture ($outside pixels are not; $last_shot)"
    sharp "$last_shot" "$4" "$5" $((640 * $3)) $((480 * $3)) "$3" || fail "the picture is drawn in sharp ${3}x$3 blocks ($last_shot)"
    pass "full screen on ${w}x${h}: a window without a frame over the screen, the picture $((640 * $3))x$((480 * $3)) at $4,$5 (${3}x) on black, in sharp ${3}x$3 blocks"
}

# window_of K: after "Auto windowed", a window of 640K x 480K in the middle of the work
# area, wholly inside it, with the menu (in sharp K x K blocks where K > 1).
window_of() {
    local w=$((640 * $1)) h=$((480 * $1)) where wx wy ww wh
    find_window 30 "$w" "$h" || fail "\"Auto windowed\" gives a ${w}x${h} window"
    pic_k=$1 pic_x=0 pic_y=0
    wait_for is_menu 30 || fail "the menu shows in the ${w}x${h} window ($last_shot)"
    where=$(inside_work_area "$w" "$h") || fail "the ${w}x${h} window lies inside the work area: $where"
    read -r wx wy ww wh < <(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | tr -d , | awk '{ print $1, $2, $3, $4 }')
    [ "$win_x" -eq $((wx + (ww - w) / 2)) ] && [ "$win_y" -eq $((wy + (wh - h) / 2)) ] ||
        fail "the ${w}x${h} window stands in the middle of the work area ${ww}x${wh} at $wx,$wy (at $win_x,$win_y)"
    if [ "$1" -gt 1 ]; then
        sharp "$last_shot" "$win_x" "$win_y" "$w" "$h" "$1" || fail "the window's picture is in sharp ${1}x$1 blocks ($last_shot)"
    fi
    pass "a window on $(x_mode): client area ${w}x${h} (${1}x) in the middle of the work area, at $win_x,$win_y; $where"
}

main() {
    local start=$SECONDS f file before during after
    for f in wine wineserver Xvfb openbox xdotool xmessage xwininfo xprop xdpyinfo import convert unzip cc x86_64-w64-mingw32-gcc; do
        command -v "$f" >/dev/null || { echo "wine screen test: $f is missing (scripts/build-windows installs it)" >&2; exit 1; }
    done
    [ -f "$zip" ] || { echo "wine screen test: $zip not found; run scripts/build-windows first" >&2; exit 1; }
    keep=$(dirname "$zip")/wine-screen-test-failure
    rm -rf "$keep"
    tmp=$(mktemp -d /tmp/tessora-wine-screen.XXXXXX)
    mkdir -p "$tmp/game"
    unzip -q "$zip" -d "$tmp/game"
    # Every score negative: a game ended at 0 earns a place.
    printf 'p1\r\n-1\r\np2\r\n-2\r\np3\r\n-3\r\np4\r\n-4\r\np5\r\n-5\r\n' >"$tmp/game/highs.dat"
    x86_64-w64-mingw32-gcc -O2 -o "$tmp/display_mode.exe" "$repo/tests/e2e/display_mode.c" -lgdi32 ||
        fail "tests/e2e/display_mode.c cross-compiles"
    cc -O2 -o "$tmp/wm_delete_window" "$repo/tests/e2e/wm_delete_window.c" -lX11 ||
        fail "tests/e2e/wm_delete_window.c builds"

    echo "== 1. openbox on a 1920x1080 screen: \"Autodetect\""
    start_screen 1920x1080
    make_prefix
    start_wineserver
    before=$(display_modes)
    [ "$before" = "X 1920x1080, Windows 1920x1080 32 bpp" ] || fail "the display reads 1920x1080 before the game ($before)"
    start_game
    accept_dialog 1 0
    full_screen 1920 1080 2 320 60
    during=$(display_modes)
    [ "$during" = "$before" ] || fail "the display keeps its mode in full screen (before: $before; now: $during)"
    pass "the display keeps its mode in full screen: $during"
    # A game, paused when another window takes the focus, ended with Esc.
    click_at 320 470
    press 1
    wait_for is_play_screen 15 || fail "1 starts a game in full screen ($last_shot)"
    xmessage -title another-window -geometry 300x60+100+100 "another window" >>"$tmp/wine.log" 2>&1 &
    local other=$! other_id=
    wl_wait -p "$other" 10 eval 'other_id=$(xdotool search --name "^another-window$" 2>/dev/null | head -1); [ -n "$other_id" ]' ||
        fail "another window shows"
    # openbox gives a new window the focus; where it has not, the window is activated.
    wl_wait 5 focus_on "$other_id" || xdotool windowactivate "$other_id" 2>/dev/null || true
    wl_wait 10 focus_on "$other_id" || fail "the other window takes the focus from the full-screen game"
    # Windows pauses a program of a window in the background (the library's SWITCH_PAUSE),
    # so the game draws its pause once it has the focus back, as in a framed window.
    file=$(shot focus-away)
    click_at 320 470
    wait_for shows_paused 10 || fail "the game is paused after another window had the focus ($last_shot; away: $file)"
    pass "full screen: a game whose window lost the focus to another window is paused (\"PAUSED\")"
    press p
    wait_for not_paused 10 || fail "P resumes the game ($last_shot)"
    # Alt+Tab (openbox's own binding) to the other window and back.
    xdotool key alt+Tab
    wl_wait 10 focus_on "$other_id" || fail "Alt+Tab takes the focus from the full-screen game to the other window"
    xdotool key alt+Tab
    wl_wait 10 keys_reach_game || fail "Alt+Tab again gives the focus back to the full-screen game"
    wait_for shows_paused 10 || fail "the game is paused after Alt+Tab ($last_shot)"
    find_window 5 1920 1080 && [ "$win_x" -eq 0 ] && [ "$win_y" -eq 0 ] ||
        fail "the full-screen window still covers the screen after Alt+Tab"
    pass "full screen: Alt+Tab goes to the other window and back, the game paused, the window still over the screen"
    kill "$other"
    wait "$other" 2>/dev/null || true
    press p
    wait_for not_paused 10 || fail "P resumes the game ($last_shot)"
    press Escape
    wait_for is_name_entry 20 || fail "Esc ends the game and the name entry opens ($last_shot)"
    pass "full screen: Esc ends the game (the name entry for its score)"
    quit_by close
    pass "full screen: the close button ends the program, exit status 0"
    # The exclusive mode fails where wine has no 640x480 mode to switch to: the alert, OK
    # (a key of the queue, let go before it repeats into the dialog), and the dialog
    # again at "Autodetect". A wine that emulates the mode takes it instead: closed, and
    # the display's mode checked after.
    start_game
    accept_dialog 1 3
    wl_wait -p "$game_pid" 20 alert_or_exclusive ||
        fail "\"DirectDraw accel\" either shows why it failed or takes its 640x480 mode ($last_shot)"
    if [ "$exclusive" = yes ]; then
        echo "   (\"DirectDraw accel\" took its exclusive 640x480 mode on this wine: $(display_modes))"
        quit_by close
        start_game
        accept_dialog 1 0
    else
        pass "the exclusive \"DirectDraw accel\" fails on a screen without a 640x480 mode, and an alert says so"
        xdotool keydown Return
        sleep 0.1 # a key of the queue, let go before it repeats
        xdotool keyup Return
        wl_wait -p "$game_pid" 20 dialog_shows || fail "OK on the alert brings the dialog back ($last_shot)"
        press Return
    fi
    full_screen 1920 1080 2 320 60
    [ "$exclusive" = yes ] || pass "the dialog taken again after the failure: \"Autodetect\" gives full screen"
    quit_by 4
    after=$(display_modes)
    [ "$after" = "$before" ] || fail "the display's mode after the game is the one before ($before; after: $after)"
    pass "full screen: 4 ends the program; the display's mode before, during and after: $after"

    echo "== 2. the same screen: \"Auto windowed\""
    start_game
    accept_dialog 1 2
    window_of 1
    quit_by 4
    pass "the window at 1x: 4 ends the program"

    echo "== 3. openbox on a 3840x2160 screen at 192 dpi"
    timeout 30 wineserver -k || true
    stop_screen
    start_screen 3840x2160
    set_dpi 192
    start_wineserver
    local dpi
    dpi=$(windows_display | sed -n 's/^dpi: //p')
    [ "$dpi" = 192 ] || fail "wine tells a DPI-aware program 192 dpi (it says: $dpi)"
    before=$(display_modes)
    start_game
    accept_dialog 3 2
    sharp "$last_shot" "$win_x" "$win_y" 960 600 3 || fail "the dialog is drawn in sharp 3x3 blocks"
    pass "the dialog on 3840x2160 at 192 dpi: a 960x600 window (3x), sharp 3x3 blocks"
    window_of 3
    quit_by close
    pass "the window at 3x: the close button ends the program"
    # "GDI", the list's ninth entry, is a window too, drawn whole from its first frame.
    start_game
    accept_dialog 3 8
    window_of 3
    quit_by 4
    pass "\"GDI\" at 3x: the same window; 4 ends the program"
    start_game
    accept_dialog 3 0
    full_screen 3840 2160 4 640 120
    quit_by 4
    after=$(display_modes)
    [ "$after" = "$before" ] || fail "the display's mode on 3840x2160 stays ($before; after: $after)"
    pass "full screen on 3840x2160: 4 ends the program; the display's mode before and after: $after"

    echo "== 4. wine's virtual desktop of 1920x1080, no window manager: \"Autodetect\""
    timeout 30 wineserver -k || true
    stop_screen
    start_screen 1920x1080 bare
    set_dpi 96
    timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >>"$tmp/wine.log" 2>&1 &&
        timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1920x1080 /f >>"$tmp/wine.log" 2>&1 ||
        fail "wine's virtual desktop of 1920x1080 is set in the registry"
    start_wineserver
    (wine explorer /desktop=Default,1920x1080 >>"$tmp/wine.log" 2>&1 &)
    wl_wait 30 desktop_up || fail "wine's 1920x1080 desktop comes up"
    before=$(windows_mode)
    start_game
    accept_dialog 1 0
    full_screen 1920 1080 2 320 60
    during=$(windows_mode)
    quit_by 4
    after=$(windows_mode)
    [ "$before" = "1920x1080 32 bpp" ] && [ "$during" = "$before" ] && [ "$after" = "$before" ] ||
        fail "the virtual desktop keeps its mode (before: $before; in full screen: $during; after: $after)"
    pass "the virtual desktop: 4 ends the program; its mode before, during and after: $after"

    echo "   (wine screen test: $passed checks passed in $((SECONDS - start)) s)"
}

main "$@"
