# shellcheck shell=bash
# Shared by the tests of the game on a desktop: under a Wayland compositor through
# Xwayland (weston_test.sh, kwin_test.sh, mutter_test.sh) and under a window manager on
# plain X (openbox_test.sh). Each test script sources this file, defines its desktop's
# half (below) and calls cl_main with the game binary and the built gamegfx.dat.
#
# Every key and every click goes in through the desktop's own input: a nested compositor
# reads them from the outer X server that its window is on (XTEST there is a keyboard and
# a mouse to it), mutter from a remote-desktop session on its D-Bus. XTEST inside Xwayland
# would bypass the compositor, and a test typing that way would pass where a player's keys
# never arrive.
#
# The runs, each with a desktop of its own started anew:
#   full 1920x1080    "Autodetect": the window covers the output in the full-screen state,
#                     the picture at 2x (1280x960) centred on black at (320, 60), seen on
#                     the output; then a whole session: 1 plays, Left moves the piece,
#                     another window takes the focus and the game pauses, a click on the
#                     game gives it back, P resumes, Esc ends the game, the game-over
#                     screen, N, and 4 quits with status 0.
#   window 1920x1080  "Auto windowed": a 640x480 window (80% of the work area leaves no
#                     room for 2x) inside the work area, the picture in it; the same session.
#   window 3840x2160  "Auto windowed": a 1920x1440 window (3x) inside the work area, the
#                     menu in it at 3x, and 4 quits.
#
# The desktop's half, defined by the test script:
#   CL_DESKTOP                  its name and version, for the log
#   cl_desktop_check            the tools it needs (or e2e_skip with the reason)
#   cl_desktop_start W H        starts it with one output of W x H; exports DISPLAY (and
#                               XAUTHORITY where needed) for its X clients
#   cl_desktop_stop             stops it and everything it started
#   cl_hold NAME MS             a key (X keysym names: Return, Left, p, 1, ...) held
#                               for MS milliseconds
#   cl_pointer X Y              the pointer to (X, Y) of the output
#   cl_click                    a click of the left button where the pointer is
#   cl_grab_output FILE         the output as the desktop shows it (PNG, W x H); a
#                               desktop that cannot show it leaves it undefined, and the
#                               output is then composed of the game's X window on black
#   cl_desktop_log              (optional) prints what the desktop logged of its windows
#
# Tools beyond lib.sh's: xev and xprop (x11-utils), import (imagemagick).

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wait_lib.sh"

CL_RUN=0             # the number of the run, for file names
CL_GAME_WM=""        # the game's managed window (WM_CLASS "tessora", "Tessora")
CL_GAME_VIEW=""      # the window the game draws in, inside it
CL_SCALE=1           # the picture's factor and its place in the drawing window
CL_PIC_X=0
CL_PIC_Y=0
CL_SHOW_WM=""         # a window whose screenshot must be taken where it stands (empty: full screen)
CL_OUT_W=0           # the output of the run
CL_OUT_H=0
CL_OTHER_PID=""      # the second X client, when it runs
CL_PROBE_PID=""
CL_FIGURES=()        # measured figures, printed at the end

cl_figure() {
  CL_FIGURES+=("$*")
  e2e_log "figure: $*"
}

# cl_fault MESSAGE: a wrong place of the game's window, where the game still works: the
# run goes on, so that the other runs show what they see too, and the test fails at its
# end with every such fault.
CL_FAULTS=()
cl_fault() {
  CL_FAULTS+=("run $CL_RUN: $*")
  printf '[%s] FAULT: %s\n' "$E2E_NAME" "$*" >&2
  # What the desktop says it did, where it tells.
  if declare -F cl_desktop_log >/dev/null; then cl_desktop_log >&2; fi
}

# ----------------------------------------------------------------- keys and screens

# The lib's keys, sent through the desktop's input.
e2e_hold() { cl_hold "$1" "$2"; }
e2e_type() {
  local k
  for k in "$@"; do cl_hold "$k" 30; done
}

# Screenshots are of the game's picture, 640x480 as the game composed it: the drawing
# window's content read through X (the compositor's own output holds the same where no
# other window covers it, which cl_check_output checks once a run), the picture's part of
# it taken and brought back to 1x (each screen pixel of the enlarged picture is a k x k
# block, so sampling every k-th pixel gives the picture exactly). Until the game draws, a
# black picture. (The X server gives what of a window lies on the screen: the rest stays
# black.)
e2e_grab() {
  local file=$1 w=$((640 * CL_SCALE)) h=$((480 * CL_SCALE))
  if [[ -n $CL_GAME_VIEW ]] && import -silent -window "$CL_GAME_VIEW" miff:- 2>/dev/null |
    convert miff:- -crop "${w}x$h+$CL_PIC_X+$CL_PIC_Y" +repage -background black -extent "${w}x$h" \
      -sample 640x480! -depth 8 "png24:$file" 2>/dev/null; then
    return 0
  fi
  convert -size 640x480 xc:black "png24:$file"
}

# cl_geometry WINDOW: "X Y W H", the window's place on the screen and its size.
cl_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /^ +Width:/ { w = $2 } /^ +Height:/ { h = $2 }
    END { if (w != "") print x, y, w, h }'
}

# cl_output_shot NAME: the output, W x H; sets E2E_LAST_SHOT. Where the desktop cannot show
# its output, the game's X window on black at its place (X windows only).
cl_output_shot() {
  E2E_SHOT_NO=$((E2E_SHOT_NO + 1))
  E2E_LAST_SHOT=$(printf '%s/%02d-output-%s.png' "$E2E_SHOTS" "$E2E_SHOT_NO" "$1")
  if declare -F cl_grab_output >/dev/null; then
    cl_grab_output "$E2E_LAST_SHOT"
  else
    local x y w h
    read -r x y w h <<<"$(cl_geometry "$CL_GAME_VIEW")"
    import -silent -window "$CL_GAME_VIEW" miff:- |
      convert -size "${CL_OUT_W}x$CL_OUT_H" xc:black miff:- -geometry "+$x+$y" -composite -depth 8 "png24:$E2E_LAST_SHOT"
  fi
}

# ------------------------------------------------------------------------ the desktop

# cl_wait_report PID FILE NAME LOG: waits until the desktop started as PID has written the
# report FILE of its X display (its start-up script does, once Xwayland answers); fails
# when it ends first, showing the end of its LOG, or after 60 s.
cl_wait_report() {
  local pid=$1 report=$2 name=$3 out=$4 status=0
  wl_wait -p "$pid" 60 test -s "$report" || status=$?
  ((status != 2)) || e2e_fail "$name ended at its start: $(tail -n 8 "$out")"
  ((status == 0)) || e2e_fail "$name did not start Xwayland within 60 s (see $out)"
}

# cl_x_answers: whether the X server of DISPLAY answers (Xwayland starts with its first
# client).
cl_x_answers() { xwininfo -root >/dev/null 2>&1; }

# The work area that a window may take: _NET_WORKAREA of the current desktop, else the
# whole screen. "X Y W H".
cl_work_area() {
  local desktop area
  desktop=$(xprop -root -notype _NET_CURRENT_DESKTOP 2>/dev/null | awk -F' = ' 'NF == 2 { print $2 + 0 }')
  area=$(xprop -root -notype _NET_WORKAREA 2>/dev/null | awk -F' = ' -v d="${desktop:-0}" 'NF == 2 {
    n = split($2, v, ", "); if (n >= 4 * d + 4 && v[4 * d + 3] > 0) print v[4 * d + 1], v[4 * d + 2], v[4 * d + 3], v[4 * d + 4] }')
  if [[ -z $area ]]; then
    area=$(xwininfo -root | awk '/^ +Width:/ { w = $2 } /^ +Height:/ { h = $2 } END { print 0, 0, w, h }')
  fi
  echo "$area"
}

# cl_frame_extents WINDOW: "LEFT RIGHT TOP BOTTOM" of the window manager's frame, as it
# publishes them (_NET_FRAME_EXTENTS), or "0 0 0 0".
cl_frame_extents() {
  local extents
  extents=$(xprop -id "$1" -notype _NET_FRAME_EXTENTS 2>/dev/null | awk -F' = ' 'NF == 2 { gsub(",", ""); print $2 }')
  echo "${extents:-0 0 0 0}"
}

# cl_inside WINDOW AREA: whether the window with its frame lies inside the area ("X Y W H").
cl_inside() {
  local ax ay aw ah gx gy gw gh left right top bottom
  read -r ax ay aw ah <<<"$2"
  read -r gx gy gw gh <<<"$(cl_geometry "$1")"
  [[ -n $gw ]] || return 1
  read -r left right top bottom <<<"$(cl_frame_extents "$1")"
  ((gx - left >= ax && gy - top >= ay && gx + gw + right <= ax + aw && gy + gh + bottom <= ay + ah))
}

# cl_wait_inside WINDOW AREA: waits until the window with its frame lies inside the area:
# a window manager places a window it maps a moment later (weston moves the frame of a
# window it framed before some 80 ms after the map). Returns 1 when the window is still
# outside after 5 s.
cl_wait_inside() { wl_wait 5 cl_inside "$1" "$2"; }

# cl_focus: the window that has the X input focus (the desktop's window manager puts it
# there).
cl_focus() { xdotool getwindowfocus 2>/dev/null || true; }

# cl_has_focus WINDOW: whether the focus is on the window or inside it.
cl_has_focus() {
  local f
  f=$(cl_focus)
  [[ -n $f ]] || return 1
  ((f == $1)) && return 0
  local child
  for child in $(xwininfo -children -id "$1" 2>/dev/null | awk '/^ +0x/ { print $1 }'); do
    ((f == child)) && return 0
  done
  return 1
}

# cl_wait_focus WINDOW WHAT SECONDS
cl_wait_focus() {
  wl_wait "$3" cl_has_focus "$1" || e2e_fail "the focus did not go to $2 (window $1) within $3 s: it is on $(cl_focus)"
}

# cl_input_ready: a probe window (xev) is mapped, the desktop gives it the focus, and a key
# goes in through the desktop's input until the probe reports it: the keyboard path works
# before the game starts. The first key of a new input device can be lost (mutter's
# remote-desktop session); the count of keys sent is a figure.
# cl_find_visible VAR PATTERN [OPTION]: sets VAR to the first viewable window whose name
# (or, with --classname, class name) matches PATTERN; false while there is none.
cl_find_visible() {
  local -n found=$1
  found=$(xdotool search --onlyvisible "${3:---name}" "$2" 2>/dev/null | head -n 1) || true
  [[ -n $found ]]
}

# cl_pointer_at X Y: whether the X server has the pointer at (X, Y); CL_POINTER_AT says
# where it is.
cl_pointer_at() {
  CL_POINTER_AT=$(xdotool getmouselocation 2>/dev/null | awk '{ sub("x:", "", $1); sub("y:", "", $2); print $1, $2 }')
  [[ $CL_POINTER_AT == "$1 $2" ]]
}

cl_input_ready() {
  local log=$E2E_DIR/probe-$CL_RUN.log win="" sent=0 t0 status=0
  t0=$(e2e_now_ms)
  xev -name tessora-probe -geometry 120x80+40+40 -event keyboard >"$log" 2>&1 &
  CL_PROBE_PID=$!
  wl_wait -p "$CL_PROBE_PID" 20 cl_find_visible win '^tessora-probe$' || status=$?
  ((status != 2)) || e2e_fail "xev ended: $(cat "$log")"
  ((status == 0)) || e2e_fail "the desktop did not show a probe window within 20 s"
  cl_wait_focus "$win" "the probe window" 10
  # A key is sent again only when the one before has not come through within 1 s.
  while ! grep -q '^KeyPress' "$log"; do
    ((sent < 10)) || e2e_fail "none of $sent keys sent through the desktop's input reached the focused probe window ($log)"
    cl_hold space 30
    sent=$((sent + 1))
    wl_wait 1 grep -q '^KeyPress' "$log" || true
  done
  # The pointer too: moved into the probe window, where the X server sees it.
  local px py pw ph moves=0
  read -r px py pw ph <<<"$(cl_geometry "$win")"
  px=$((px + pw / 2)) py=$((py + ph / 2))
  CL_POINTER_AT=""
  while [[ $CL_POINTER_AT != "$px $py" ]]; do
    ((moves < 5)) || e2e_fail "the pointer moved through the desktop's input stands at ($CL_POINTER_AT), not at ($px, $py) in the probe window"
    cl_pointer "$px" "$py"
    moves=$((moves + 1))
    wl_wait 1 cl_pointer_at "$px" "$py" || true
  done
  kill "$CL_PROBE_PID" 2>/dev/null || true
  wait "$CL_PROBE_PID" 2>/dev/null || true
  CL_PROBE_PID=""
  cl_figure "run $CL_RUN: input through the desktop: the probe window got the focus, key $sent of $sent reached it, pointer move $moves of $moves put the pointer into it; $(($(e2e_now_ms) - t0)) ms after it was started"
}

# --------------------------------------------------------------------------- the game

# cl_wait_game_window SECONDS: sets CL_GAME_WM to the game's viewable managed window, found
# by its WM_CLASS (a window manager's frame may carry the game's title too).
cl_find_game_window() {
  local win
  e2e_require_running "waiting for its window"
  for win in $(xdotool search --onlyvisible --classname '^tessora$' 2>/dev/null || true); do
    if [[ $(xprop -id "$win" -notype WM_CLASS 2>/dev/null) == 'WM_CLASS = "tessora", "Tessora"' ]]; then
      CL_GAME_WM=$win
      return 0
    fi
  done
  return 1
}
cl_wait_game_window() {
  CL_GAME_WM=""
  wl_wait "$1" cl_find_game_window || e2e_fail "no viewable window of WM_CLASS \"tessora\", \"Tessora\" within $1 s"
  CL_GAME_VIEW=$(xwininfo -children -id "$CL_GAME_WM" | awk '/^ +0x/ { print $1; exit }')
  [[ -n $CL_GAME_VIEW ]] || e2e_fail "the game's window $CL_GAME_WM has no drawing window in it"
}

# The graphics-mode dialog drawn in its window: a 313x159 box (at 3, 20), white with black
# text, frames and the selection bar.
# Where windows are shown enlarged (the window factor of the work area), the dialog is
# drawn enlarged by that factor, CL_DIALOG_SCALE: its screenshots are brought back to
# 320x200.
CL_DIALOG_SCALE=1
cl_dialog_shot() {
  E2E_SHOT_NO=$((E2E_SHOT_NO + 1))
  E2E_LAST_SHOT=$(printf '%s/%02d-dialog.png' "$E2E_SHOTS" "$E2E_SHOT_NO")
  import -silent -window "$CL_GAME_VIEW" miff:- 2>/dev/null |
    convert miff:- -background black -extent "$((320 * CL_DIALOG_SCALE))x$((200 * CL_DIALOG_SCALE))" \
      -sample 320x200! -depth 8 "png24:$E2E_LAST_SHOT" 2>/dev/null ||
    convert -size 320x200 xc:black "png24:$E2E_LAST_SHOT"
}

cl_dialog_drawn() {
  local white black
  white=$(e2e_count_colour "$1" 3 20 313 159 255 255 255)
  black=$(e2e_count_colour "$1" 3 20 313 159 0 0 0)
  ((white > 30000 && black > 3000))
}

# cl_dialog_selection SHOT: the entry of the driver list under the selection bar (0 is
# "Autodetect", 2 "Auto windowed"): the bar fills rows 50 + 8i to 56 + 8i, and at x 175 no
# entry's text reaches.
cl_dialog_selection() {
  convert "$1" -crop 1x56+175+53 +repage -depth 8 txt:- |
    awk -F'[:,]' 'NR > 1 && ($2 % 8) == 0 && $0 ~ /#000000/ { print $2 / 8; exit }'
}

# cl_wait_dialog_selection ENTRY: waits until the bar is on the entry.
cl_dialog_shows_selection() {
  cl_dialog_shot
  CL_SELECTION=$(cl_dialog_selection "$E2E_LAST_SHOT")
  [[ $CL_SELECTION == "$1" ]]
}
cl_wait_dialog_selection() {
  CL_SELECTION=""
  wl_wait 5 cl_dialog_shows_selection "$1" ||
    e2e_fail "the dialog's selection is on entry '$CL_SELECTION', not $1, 5 s after the key ($E2E_LAST_SHOT)"
}

# cl_dialog_shows_drawn: a screenshot of the dialog's window shows it drawn.
cl_dialog_shows_drawn() {
  cl_dialog_shot
  cl_dialog_drawn "$E2E_LAST_SHOT"
}

# cl_start_game MODE: starts the game, waits for its dialog to be drawn with the focus,
# and picks MODE: "full" (Return on "Autodetect") or "window" (Down, Down to "Auto
# windowed", Return). The pointer waits in the output's bottom-right corner, off the
# dialog (whose objects take the focus under the pointer) and off every picture.
cl_start_game() {
  local mode=$1 geometry t0 area ax ay aw ah dw dh
  area=$(cl_work_area)
  read -r ax ay aw ah <<<"$area"
  CL_DIALOG_SCALE=$(cl_window_scale "$aw" "$ah")
  dw=$((320 * CL_DIALOG_SCALE)) dh=$((200 * CL_DIALOG_SCALE))
  cl_pointer $((CL_OUT_W - 1)) $((CL_OUT_H - 1))
  e2e_start_game
  e2e_check "the graphics-mode dialog: a ${dw}x$dh window (${CL_DIALOG_SCALE}x) with WM_CLASS \"tessora\", \"Tessora\" inside the work area $area, drawn, with the focus"
  cl_wait_game_window 20
  geometry=$(cl_geometry "$CL_GAME_WM")
  [[ ${geometry#* * } == "$dw $dh" ]] || e2e_fail "the dialog's window is ${geometry#* * }, not $dw $dh"
  cl_wait_inside "$CL_GAME_WM" "$area" ||
    cl_fault "the dialog's window at $(cl_geometry "$CL_GAME_WM") (frame extents $(cl_frame_extents "$CL_GAME_WM")) is not inside the work area $area"
  geometry=$(cl_geometry "$CL_GAME_WM")
  cl_wait_focus "$CL_GAME_WM" "the dialog" 10
  wl_wait 5 cl_dialog_shows_drawn || e2e_fail "the dialog is not drawn in its window 5 s after it appeared ($E2E_LAST_SHOT)"
  [[ $(cl_dialog_selection "$E2E_LAST_SHOT") == 0 ]] || e2e_fail "the dialog's selection is not on Autodetect ($E2E_LAST_SHOT)"
  e2e_ok "window $CL_GAME_WM at $geometry, focused, drawn, Autodetect selected ($E2E_LAST_SHOT)"
  t0=$(e2e_now_ms)
  if [[ $mode == window ]]; then
    e2e_check "Down, Down, Return in the dialog pick \"Auto windowed\""
    cl_hold Down 60
    cl_wait_dialog_selection 1
    cl_hold Down 60
    cl_wait_dialog_selection 2
  else
    e2e_check "Return in the dialog accepts \"Autodetect\""
  fi
  cl_hold Return 60
  CL_ACCEPTED_MS=$t0
}

# cl_wait_game_size W H: waits until the game's window has the size of its mode.
# cl_game_at GEOMETRY: whether the game's window stands at "X Y W H" (with "* *" for X Y,
# whether it has the size W H); CL_GAME_GEOMETRY says where it is. Fails the test when the
# game has ended.
cl_game_at() {
  e2e_require_running "after the dialog"
  CL_GAME_GEOMETRY=$(cl_geometry "$CL_GAME_WM")
  # shellcheck disable=SC2053  # the pattern is meant
  [[ $CL_GAME_GEOMETRY == $1 ]]
}
cl_wait_game_size() {
  wl_wait 10 cl_game_at "* * $1 $2" ||
    e2e_fail "the game's window is ${CL_GAME_GEOMETRY#* * } 10 s after the dialog, not $1 $2"
  # The drawing window may have been made anew with the mode.
  CL_GAME_VIEW=$(xwininfo -children -id "$CL_GAME_WM" | awk '/^ +0x/ { print $1; exit }')
}

# ------------------------------------------------------------------------- the checks

# cl_full_scale W H: the factor at which the picture fits the output, at least 1.
cl_full_scale() { awk -v w="$1" -v h="$2" 'BEGIN { k = int(w / 640); if (int(h / 480) < k) k = int(h / 480); print (k < 1 ? 1 : k) }'; }

# cl_window_scale W H: the largest factor, at least 1, at which the picture takes at most
# 80% of the work area's width and of its height.
cl_window_scale() { awk -v w="$1" -v h="$2" 'BEGIN { k = 1; while (640 * (k + 1) * 5 <= 4 * w && 480 * (k + 1) * 5 <= 4 * h) k++; print k }'; }

# cl_check_output WHAT: the output shows the picture at its factor, at its place, and
# nothing but black around it: the part outside the picture is black, the picture's edge
# rows and columns are not, every k x k block of it is one colour, and brought back to 1x
# it is the game's own picture (the drawing window's) within a few pixels. Its screen
# position is CL_SHOW_X, CL_SHOW_Y; the black is checked within CL_BLACK_BOX ("X Y W H").
cl_check_output() {
  local what=$1 k=$CL_SCALE x=$CL_SHOW_X y=$CL_SHOW_Y w=$((640 * CL_SCALE)) h=$((480 * CL_SCALE))
  local shot bx by bw bh
  read -r bx by bw bh <<<"$CL_BLACK_BOX"
  cl_output_shot "$what"
  shot=$E2E_LAST_SHOT
  # A desktop that places windows itself may still move the window after its map (mutter
  # 43 once did, after its place had been read): the screenshot counts once the window
  # stands where it stood before it was taken.
  if [[ -n ${CL_SHOW_WM:-} ]]; then
    local deadline now_at
    deadline=$(($(e2e_now_ms) + 5000))
    while now_at=$(cl_geometry "$CL_SHOW_WM") && [[ $now_at != "$x $y $w $h" ]]; do
      (($(e2e_now_ms) < deadline)) || e2e_fail "$what: the window still moves 5 s after its place was read (now $now_at)"
      e2e_log "$what: the window moved from ($x, $y) to ${now_at% * *}: its screenshot is taken again"
      read -r x y _ _ <<<"$now_at"
      bx=$x by=$y
      cl_output_shot "$what"
      shot=$E2E_LAST_SHOT
    done
  fi
  e2e_check "$what: the output ($shot) shows the picture at ${k}x, ${w}x$h at ($x, $y), on black in x $bx-$((bx + bw - 1)), y $by-$((by + bh - 1))"
  local outside
  outside=$(convert "$shot" -crop "${bw}x$bh+$bx+$by" +repage -fill black -draw "rectangle $((x - bx)),$((y - by)) $((x - bx + w - 1)),$((y - by + h - 1))" \
    -colorspace gray -threshold 6% -format '%[fx:int(w*h*mean+0.5)]' info:)
  e2e_expect "outside == 0" "$outside pixels around the picture are not black ($shot)"
  local edge side
  local ex ey ew eh name
  for side in "$x $y $w 1 top" "$x $((y + h - 1)) $w 1 bottom" "$x $y 1 $h left" "$((x + w - 1)) $y 1 $h right"; do
    read -r ex ey ew eh name <<<"$side"
    edge=$(convert "$shot" -crop "${ew}x$eh+$ex+$ey" +repage -colorspace gray -threshold 6% -format '%[fx:int(w*h*mean+0.5)]' info:)
    e2e_expect "edge * 10 >= ($ew * $eh) * 9" "the picture's $name edge (x $ex, y $ey, ${ew}x$eh) is black in $edge pixels only: the picture does not reach it ($shot)"
  done
  local blocks=0
  if ((k > 1)); then
    blocks=$(convert "$shot" -crop "${w}x$h+$x+$y" +repage \( +clone -sample 640x480! -sample "${w}x$h!" \) \
      -compose difference -composite -separate -evaluate-sequence max -threshold 1% -format '%[fx:int(w*h*mean+0.5)]' info:)
    e2e_expect "blocks == 0" "$blocks pixels of the picture differ from its ${k}x${k} blocks: not enlarged by a whole factor ($shot)"
  fi
  convert "$shot" -crop "${w}x$h+$x+$y" +repage -sample 640x480! -depth 8 "png24:$E2E_SHOTS/picture-$CL_RUN.png"
  e2e_shot "game-view"
  local differ
  differ=$(e2e_differing "$E2E_SHOTS/picture-$CL_RUN.png" 0 0 "$E2E_LAST_SHOT" 0 0 640 480)
  e2e_expect "differ <= 100" "the output's picture differs from the game's window in $differ pixels ($shot, $E2E_LAST_SHOT)"
  e2e_ok "black around it, the picture from edge to edge, in ${k}x$k blocks, the game's own picture"
  e2e_is_menu "$E2E_SHOTS/picture-$CL_RUN.png" || e2e_fail "the output's picture is not the menu ($shot)"
  e2e_check_menu "$E2E_SHOTS/picture-$CL_RUN.png"
}

# Full screen: the managed window covers the output in the full-screen state, the
# picture is centred in it at the largest factor that fits.
cl_check_full_screen() {
  local k w h x y geometry state
  k=$(cl_full_scale "$CL_OUT_W" "$CL_OUT_H")
  w=$((640 * k)) h=$((480 * k)) x=$(((CL_OUT_W - 640 * k) / 2)) y=$(((CL_OUT_H - 480 * k) / 2))
  e2e_check "full screen: the game's window covers the ${CL_OUT_W}x$CL_OUT_H output in the full-screen state"
  cl_wait_game_size "$CL_OUT_W" "$CL_OUT_H"
  # Its place may come a moment after its size.
  wl_wait 5 cl_game_at "0 0 $CL_OUT_W $CL_OUT_H" ||
    e2e_fail "the game's window stands at $CL_GAME_GEOMETRY, not 0 0 $CL_OUT_W $CL_OUT_H"
  geometry=$CL_GAME_GEOMETRY
  state=$(xprop -id "$CL_GAME_WM" -notype _NET_WM_STATE)
  [[ $state == *_NET_WM_STATE_FULLSCREEN* ]] || e2e_fail "the game's window is not in the full-screen state: $state"
  e2e_ok "window $CL_GAME_WM at $geometry; $state"
  CL_SCALE=$k CL_PIC_X=$x CL_PIC_Y=$y
  e2e_wait_until "the menu" 10 e2e_is_menu
  cl_figure "run $CL_RUN: from Return in the dialog to the menu on the screen: $(($(e2e_now_ms) - CL_ACCEPTED_MS)) ms"
  CL_SHOW_X=$x CL_SHOW_Y=$y CL_BLACK_BOX="0 0 $CL_OUT_W $CL_OUT_H"
  cl_check_output "full screen"
  cl_figure "run $CL_RUN: full screen on ${CL_OUT_W}x$CL_OUT_H: window $geometry, picture ${w}x$h (${k}x) at ($x, $y) on black"
}

# A window: 640k x 480k, k from the work area, the window (and its frame, where the window
# manager tells its extents) inside the work area, the picture filling it.
cl_check_window() {
  local area ax ay aw ah k w h gx gy gw gh
  area=$(cl_work_area)
  read -r ax ay aw ah <<<"$area"
  k=$(cl_window_scale "$aw" "$ah")
  w=$((640 * k)) h=$((480 * k))
  e2e_check "a window: ${w}x$h (${k}x, at most 80% of the work area $area), inside the work area"
  cl_wait_game_size "$w" "$h"
  local inside=1
  cl_wait_inside "$CL_GAME_WM" "$area" || inside=0
  read -r gx gy gw gh <<<"$(cl_geometry "$CL_GAME_WM")"
  local left right top bottom extents
  extents=$(cl_frame_extents "$CL_GAME_WM")
  read -r left right top bottom <<<"$extents"
  e2e_log "the window stands at ($gx, $gy), ${gw}x$gh; frame extents (left right top bottom): $extents; centred in the work area it would stand at ($((ax + (aw - w) / 2)), $((ay + (ah - h) / 2)))"
  if ((inside)); then
    e2e_ok "window $CL_GAME_WM at ($gx, $gy), ${gw}x$gh, with its frame inside the work area $area"
  else
    cl_fault "the window with its frame, x $((gx - left))-$((gx + gw + right - 1)), y $((gy - top))-$((gy + gh + bottom - 1)), is not inside the work area $area 5 s after it took its size"
  fi
  CL_SCALE=$k CL_PIC_X=0 CL_PIC_Y=0
  e2e_wait_until "the menu" 10 e2e_is_menu
  cl_figure "run $CL_RUN: from Return in the dialog to the menu on the screen: $(($(e2e_now_ms) - CL_ACCEPTED_MS)) ms"
  # The black is checked in the window only: around it the desktop shows what it likes.
  # A window that is not all on the output cannot be seen whole: the run ends there.
  ((inside)) || return 1
  CL_SHOW_X=$gx CL_SHOW_Y=$gy CL_BLACK_BOX="$gx $gy $gw $gh" CL_SHOW_WM=$CL_GAME_WM
  cl_check_output "window"
  CL_SHOW_WM=""
  cl_figure "run $CL_RUN: a window on ${CL_OUT_W}x$CL_OUT_H (work area $area): at ($gx, $gy), ${gw}x$gh (${k}x), frame extents $extents"
}

# ------------------------------------------------------------------------ the session

cl_piece_cells() { e2e_cells "$(e2e_well_map "$1")" 01234; }
cl_lowest() { awk 'NF == 2 && $2 > m { m = $2 } END { print m + 0 }' <<<"$1"; }
cl_piece_moved_from() { [[ $(cl_piece_cells "$2") != "$1" ]]; }
cl_shows_paused() { (($(e2e_text_pixels "$1" "$E2E_REF/frame.png" 440 400 200 45) >= 200)); }
cl_not_paused() { ! cl_shows_paused "$1" && e2e_is_play_frame "$1"; }
cl_is_dark() { awk -v m="$(e2e_mean "$1")" -v p="$CL_PLAY_BRIGHTNESS" 'BEGIN { exit !(m < p / 3) }'; }

# cl_other_window: another X client maps a window in the output's top-right corner (the
# desktop may place it elsewhere); the desktop gives it the focus.
cl_other_window() {
  xmessage -name tessora-other -geometry "+$((CL_OUT_W - 240))+40" "another program" >/dev/null 2>&1 &
  CL_OTHER_PID=$!
  CL_OTHER_WIN=""
  wl_wait -p "$CL_OTHER_PID" 5 cl_find_visible CL_OTHER_WIN '^tessora-other$' --classname ||
    e2e_fail "the other window (xmessage) did not appear"
}

cl_stop_other_window() {
  [[ -n $CL_OTHER_PID ]] || return 0
  kill "$CL_OTHER_PID" 2>/dev/null || true
  wait "$CL_OTHER_PID" 2>/dev/null || true
  CL_OTHER_PID=""
}

# cl_click_game: a click on the game's window at a point that the other window (with a
# margin for its frame) does not cover.
cl_click_game() {
  local gx gy gw gh ox oy ow oh px py point
  read -r gx gy gw gh <<<"$(cl_geometry "$CL_GAME_WM")"
  read -r ox oy ow oh <<<"$(cl_geometry "$CL_OTHER_WIN")"
  for point in "2 2" "1 1" "3 3" "1 3" "3 1"; do
    read -r px py <<<"$point"
    px=$((gx + gw * px / 4)) py=$((gy + gh * py / 4))
    if ((px < ox - 60 || px > ox + ow + 60 || py < oy - 60 || py > oy + oh + 60)); then
      cl_pointer "$px" "$py"
      cl_click
      e2e_log "clicked the game's window at ($px, $py) (the other window is at ($ox, $oy), ${ow}x$oh)"
      return 0
    fi
  done
  e2e_fail "the other window at ($ox, $oy), ${ow}x$oh covers every point of the game's window to click"
}

cl_session() {
  local t0 before after
  e2e_check "1 in the menu starts a game"
  e2e_hold 1 100
  e2e_wait_until "a play frame" 10 e2e_is_play_frame
  CL_PLAY_BRIGHTNESS=$(e2e_mean "$E2E_LAST_SHOT")
  before=$(cl_piece_cells "$E2E_LAST_SHOT")
  [[ $(wc -l <<<"$before") -eq 4 && $(cl_lowest "$before") -le 10 ]] || e2e_fail "no piece high in the new well: $(tr '\n' ';' <<<"$before") ($E2E_LAST_SHOT)"
  e2e_ok "a play frame with its piece ($E2E_LAST_SHOT)"

  e2e_check "Left held 60 ms moves the piece one column left"
  e2e_shot before-left
  before=$(cl_piece_cells "$E2E_LAST_SHOT")
  e2e_hold Left 60
  e2e_wait_until "the piece to move" 3 cl_piece_moved_from "$before"
  after=$(cl_piece_cells "$E2E_LAST_SHOT")
  [[ $after == "$(e2e_shift_cells "$before" -1 0)" || $after == "$(e2e_shift_cells "$before" -1 1)" ]] ||
    e2e_fail "after Left the piece covers $(tr '\n' ';' <<<"$after"), before $(tr '\n' ';' <<<"$before") ($E2E_LAST_SHOT)"
  e2e_ok "one column left ($E2E_LAST_SHOT)"

  e2e_check "another window takes the focus: the game pauses"
  e2e_wait_until "the game running" 5 cl_not_paused
  t0=$(e2e_now_ms)
  cl_other_window
  cl_wait_focus "$CL_OTHER_WIN" "the other window" 5
  e2e_wait_until "\"PAUSED\" after the focus loss" 5 cl_shows_paused
  cl_figure "run $CL_RUN: from the other window's start to PAUSED on the screen: $(($(e2e_now_ms) - t0)) ms"
  e2e_expect_text_at "\"PAUSED\" at (440, 400)" "$E2E_LAST_SHOT" "$E2E_REF/frame.png" 440 400 200 42 200
  before=$(cl_piece_cells "$E2E_LAST_SHOT")
  # A time is the rule here: a paused piece stays where it is while time goes by (a
  # falling one moves a row in 1017 ms).
  sleep 1.5 # the rule is a time: nothing may change in it
  e2e_shot paused-still
  cl_shows_paused "$E2E_LAST_SHOT" || e2e_fail "\"PAUSED\" went away ($E2E_LAST_SHOT)"
  [[ $(cl_piece_cells "$E2E_LAST_SHOT") == "$before" ]] || e2e_fail "the piece moved in the pause ($E2E_LAST_SHOT)"
  e2e_ok "PAUSED, the piece still for 1.5 s ($E2E_LAST_SHOT)"

  e2e_check "a click on the game gives it the focus back; it stays paused until P"
  cl_click_game
  cl_wait_focus "$CL_GAME_WM" "the game" 5
  cl_pointer $((CL_OUT_W - 1)) $((CL_OUT_H - 1))
  e2e_shot focus-back
  cl_shows_paused "$E2E_LAST_SHOT" || e2e_fail "the focus back ended the pause ($E2E_LAST_SHOT)"
  e2e_hold p 100
  e2e_wait_until "the pause ended by P" 5 cl_not_paused
  after=$(cl_piece_cells "$E2E_LAST_SHOT")
  e2e_wait_until "the piece to fall again" 4 cl_piece_moved_from "$after"
  e2e_ok "P resumed the game, the piece falls ($E2E_LAST_SHOT)"
  cl_stop_other_window

  e2e_check "Esc ends the game: the fade, then a key shows the game-over screen; N the menu"
  e2e_hold Escape 100
  e2e_wait_until "the fade to darken the screen" 5 cl_is_dark
  e2e_hold Return 100
  e2e_wait_until "the game-over screen" 15 e2e_is_game_over
  e2e_check_game_over "$E2E_LAST_SHOT"
  e2e_expect_text_at "score \"0\" at (50, 250)" "$E2E_LAST_SHOT" "$E2E_REF/background.png" 50 250 45 42 50
  e2e_hold n 100
  e2e_wait_until "the menu" 10 e2e_is_menu
  e2e_ok "back in the menu ($E2E_LAST_SHOT)"
}

cl_quit() {
  e2e_check "4 in the menu ends the program with status 0"
  e2e_hold 4 100
  e2e_wait_exit 10
}

# ---------------------------------------------------------------------------- the runs

# cl_run MODE W H WHAT: one run on a desktop of its own with a W x H output. MODE is full
# or window; WHAT is "session" (the whole session) or "menu" (the menu, then 4).
cl_run() {
  local mode=$1 t0
  CL_RUN=$((CL_RUN + 1)) CL_OUT_W=$2 CL_OUT_H=$3
  CL_GAME_WM="" CL_GAME_VIEW="" CL_SCALE=1 CL_PIC_X=0 CL_PIC_Y=0
  t0=$(e2e_now_ms)
  e2e_log "--- run $CL_RUN: $CL_DESKTOP, a ${2}x$3 output, $([[ $mode == full ]] && echo "Autodetect (full screen)" || echo "Auto windowed"), $4"
  cl_desktop_start "$2" "$3"
  cl_figure "run $CL_RUN: $CL_DESKTOP started with a ${2}x$3 output in $(($(e2e_now_ms) - t0)) ms"
  cl_input_ready
  cl_start_game "$mode"
  if [[ $mode == full ]]; then
    cl_check_full_screen
  elif ! cl_check_window; then
    e2e_log "the window is not inside the work area: no more checks in this run"
    e2e_hold 4 100
    e2e_wait_exit 10
  fi
  if [[ -n $E2E_GAME_PID ]]; then
    [[ $4 == session ]] && cl_session
    cl_quit
  fi
  cl_desktop_stop
  cl_figure "run $CL_RUN took $(($(e2e_now_ms) - t0)) ms"
}

cl_game_ended() { ! e2e_game_running; }

cl_cleanup() {
  local status=$?
  trap - ERR
  set +e
  [[ -n $CL_PROBE_PID ]] && kill "$CL_PROBE_PID" 2>/dev/null
  cl_stop_other_window
  if [[ -n $E2E_GAME_PID ]] && e2e_game_running; then
    kill "$E2E_GAME_PID" 2>/dev/null
    wl_wait 3 cl_game_ended
  fi
  cl_desktop_stop
  (exit "$status")
  e2e_cleanup
}

cl_group_gone() { ! kill -0 -- "-$1" 2>/dev/null; }

# cl_stop_group PID: ends a process started under setsid and everything in its process
# group: SIGTERM, then SIGKILL after 5 s.
cl_stop_group() {
  local pid=$1
  [[ -n $pid ]] || return 0
  kill -TERM -- "-$pid" 2>/dev/null || return 0
  wl_wait 5 cl_group_gone "$pid" || true
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# cl_main GAME_BINARY GAMEGFX_DAT: the three runs.
cl_main() {
  e2e_init "$@"
  trap cl_cleanup EXIT
  local tool
  for tool in xev xprop import setsid; do
    command -v "$tool" >/dev/null || e2e_fail "the tool '$tool' is missing (scripts/deps installs it)"
  done
  cl_desktop_check
  # A score of 0 earns no place: the end of a game goes to the game-over screen.
  e2e_write_highs AA 5000 BB 4000 CC 3000 DD 2000 EE 1000
  cl_run full 1920 1080 session
  cl_run window 1920 1080 session
  cl_run window 3840 2160 menu
  e2e_log "figures:"
  printf '  %s\n' "${CL_FIGURES[@]}"
  if ((${#CL_FAULTS[@]})); then
    e2e_fail "the game's window was not where it belongs in ${#CL_FAULTS[@]} case(s): $(printf '%s; ' "${CL_FAULTS[@]}")"
  fi
}
