# shellcheck shell=bash
# Shared helpers of the real-window tests: each test sources this file and calls
# e2e_init with the game binary and the built gamegfx.dat. Every test gets its own Xvfb,
# its own working directory with gamegfx.dat, an ALSA configuration that records the
# game's sound into a file, and a cleanup that stops the game and the X server on every
# path. A failed run keeps its screenshots and logs in a folder whose path it prints (a
# passed one too when E2E_KEEP is set).
#
# Tools: Xvfb (xvfb), xdotool, xwd and xwininfo (x11-utils), convert (imagemagick),
# dat (liballegro4-dev), od and awk.

set -Eeuo pipefail

# The one poll of every wait: wl_wait (a condition tried until a deadline).
# shellcheck source=wait_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait_lib.sh"

E2E_NAME=$(basename "$0" .sh)
E2E_TEXT_RGB="12 31 117"   # the colour of every title, text and frame
E2E_BLACK_RGB="0 0 0"      # the version label of the menu
E2E_TOL=10                 # 16-bit colour: a channel comes back up to about 8 steps off
E2E_SAMPLE_TYPE=u2         # od's type of a recorded sample: unsigned 16-bit,
E2E_SILENCE=32768          # whose silence is 0x8000
E2E_SILENCE_TOL=16         # a sample further from silence than this counts as sound
E2E_AUDIO_RATE=176400      # bytes per second of sound: 44100 Hz, stereo, 16 bit

# The size of the test's X screen: a test sets E2E_SCREEN before e2e_init for another
# one (e.g. 3840x2160, a desktop whose windows are shown enlarged), or calls
# e2e_restart_xvfb SIZE for a second screen.
E2E_SCREEN=${E2E_SCREEN:-640x480}

E2E_DIR=""
E2E_GAME_PID=""
E2E_XVFB_PID=""
E2E_SHOT_NO=0
E2E_STARTED_MS=0

# ---------------------------------------------------------------------------- messages

e2e_now_ms() { echo $(($(date +%s%N) / 1000000)); }

e2e_log() { printf '[%s %6.1fs] %s\n' "$E2E_NAME" "$(e2e_elapsed)" "$*"; }

e2e_elapsed() {
  local now
  now=$(e2e_now_ms)
  awk -v a="$now" -v b="$E2E_STARTED_MS" 'BEGIN { printf "%.1f", (a - b) / 1000 }'
}

# Prints what the next step checks.
e2e_check() { e2e_log "check: $*"; }

# Prints a passed check.
e2e_ok() { e2e_log "  ok: $*"; }

e2e_fail() {
  printf '[%s] FAIL: %s\n' "$E2E_NAME" "$*" >&2
  exit 1
}

# A test that cannot run its case here (e.g. it needs sudo without a password) says why
# and ends with status 77, which ctest counts as skipped (SKIP_RETURN_CODE).
E2E_SKIP_STATUS=77
e2e_skip() {
  printf '[%s] SKIPPED: %s\n' "$E2E_NAME" "$*" >&2
  exit "$E2E_SKIP_STATUS"
}

# Fails unless the arithmetic condition holds; the message says what was expected.
e2e_expect() {
  local condition=$1
  shift
  if ! (($condition)); then e2e_fail "$* (expected $condition)"; fi
}

# ------------------------------------------------------------------------------ waits

# Every wait of the tests is a poll of what the step needs (a window mapped, a picture
# drawn, a process ended, a file written), with a deadline, through wait_lib.sh's wl_wait.

# e2e_wait_for_quietly SECONDS COMMAND [ARGS...]: runs COMMAND until it succeeds; returns 1
# once SECONDS (may be fractional) have passed without. Sets E2E_WAITED_MS to the time taken.
e2e_wait_for_quietly() {
  local start status=0
  start=$(e2e_now_ms)
  wl_wait "$@" || status=$?
  E2E_WAITED_MS=$(($(e2e_now_ms) - start))
  return "$status"
}

# e2e_wait_for SECONDS WHAT COMMAND [ARGS...]: the same, failing after SECONDS with a
# message that says what was waited for and for how long.
e2e_wait_for() {
  local seconds=$1 what=$2
  shift 2
  e2e_wait_for_quietly "$seconds" "$@" ||
    e2e_fail "timed out waiting for $what: not there after $E2E_WAITED_MS ms (deadline $seconds s)"
}

# e2e_start_openbox: openbox on the test's display, its process in E2E_WM_PID. Returns
# once it frames new windows (wm_ready.sh); fails when it ends at its start or never does.
E2E_LIB_DIR=$(dirname "${BASH_SOURCE[0]}")
E2E_WM_PID=""
e2e_start_openbox() {
  local ready
  HOME=$E2E_DIR/home openbox --sm-disable >>"$E2E_DIR/openbox.log" 2>&1 &
  E2E_WM_PID=$!
  # It announces itself on the root window before it manages windows; in a fresh root
  # its first start can take many seconds.
  e2e_wait_for 60 "openbox to announce itself on the root window" e2e_openbox_announced
  ready=$(bash "$E2E_LIB_DIR/wm_ready.sh" 90 2>&1) ||
    e2e_fail "openbox does not manage windows: $ready (see $E2E_DIR/openbox.log)"
  e2e_log "openbox runs on $DISPLAY, process $E2E_WM_PID; $ready"
}

# Whether openbox has announced itself on the root window; fails once it has ended.
e2e_openbox_announced() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
  kill -0 "$E2E_WM_PID" 2>/dev/null || e2e_fail "openbox ended at its start (see $E2E_DIR/openbox.log)"
  return 1
}

# e2e_pid_gone PID: whether the process has ended.
e2e_pid_gone() { ! kill -0 "$1" 2>/dev/null; }

# ----------------------------------------------------------------------------- set-up

# e2e_init GAME_BINARY GAMEGFX_DAT: checks the tools, makes the temporary folders, starts
# Xvfb and extracts the datafile's pictures as references.
e2e_init() {
  E2E_STARTED_MS=$(e2e_now_ms)
  [[ $# -ge 2 ]] || e2e_fail "usage: $0 GAME_BINARY GAMEGFX_DAT"
  E2E_BIN=$(readlink -f "$1")
  E2E_DAT=$(readlink -f "$2")
  [[ -x $E2E_BIN ]] || e2e_fail "no game binary at $1"
  [[ -f $E2E_DAT ]] || e2e_fail "no datafile at $2"
  local tool
  for tool in Xvfb xdotool xwd xwininfo convert dat od awk; do
    command -v "$tool" >/dev/null || e2e_fail "the tool '$tool' is missing (scripts/deps installs it)"
  done

  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tessora-$E2E_NAME.XXXXXX")
  E2E_WORK=$E2E_DIR/work
  E2E_SHOTS=$E2E_DIR/shots
  E2E_REF=$E2E_DIR/ref
  E2E_AUDIO=$E2E_DIR/OUT.raw
  mkdir -p "$E2E_WORK" "$E2E_SHOTS" "$E2E_REF" "$E2E_DIR/home"
  cp "$E2E_DAT" "$E2E_WORK/gamegfx.dat"
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
  trap 'e2e_fail "command failed at ${BASH_SOURCE[0]##*/}:$LINENO: $BASH_COMMAND"' ERR

  e2e_log "game $E2E_BIN, datafile $E2E_DAT, working folder $E2E_WORK"
  e2e_write_alsa_config
  e2e_extract_references
  e2e_start_xvfb
}

e2e_cleanup() {
  local status=$?
  trap - ERR
  set +e
  if [[ -n $E2E_GAME_PID ]] && e2e_game_running && kill -0 "$E2E_GAME_PID" 2>/dev/null; then
    kill "$E2E_GAME_PID" 2>/dev/null
    e2e_wait_for_quietly 2 e2e_pid_gone "$E2E_GAME_PID"
    kill -9 "$E2E_GAME_PID" 2>/dev/null
  fi
  if [[ -n $E2E_XVFB_PID ]]; then
    kill "$E2E_XVFB_PID" 2>/dev/null
    wait "$E2E_XVFB_PID" 2>/dev/null
  fi
  if [[ -n $E2E_DIR && -d $E2E_DIR ]]; then
    local outcome=passed
    ((status != E2E_SKIP_STATUS)) || outcome=skipped
    if [[ ($status -eq 0 || $status -eq $E2E_SKIP_STATUS) && -z ${E2E_KEEP:-} ]]; then
      # Only root may remove what lies in a folder that a case made read-only: opened first.
      chmod -R u+rwX "$E2E_DIR" 2>/dev/null
      rm -rf "$E2E_DIR"
      e2e_log "$outcome"
    elif [[ $status -eq 0 || $status -eq $E2E_SKIP_STATUS ]]; then
      e2e_log "$outcome; E2E_KEEP is set, so the screenshots stay in $E2E_DIR"
    else
      printf '[%s] screenshots, logs and the recorded sound of the failed run are kept in %s\n' \
        "$E2E_NAME" "$E2E_DIR" >&2
    fi
  fi
  exit "$status"
}

# Xvfb picks a free display itself (-displayfd): it takes the first number whose
# sockets it can create, the abstract ones included, and writes it once it accepts
# connections. A check of lock files or socket files alone is not enough: inside a
# chroot /tmp is the root's own, while the abstract sockets are shared with the machine.
# -noreset keeps the server as it is when its last client goes: a server that resets
# refuses the clients that connect in the meantime ("Can't open display").
e2e_start_xvfb() {
  rm -f "$E2E_DIR/xvfb.display"
  Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN}x24" -nolisten tcp -noreset 3>"$E2E_DIR/xvfb.display" >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  e2e_wait_for_quietly 30 e2e_xvfb_answers || true
  if [[ -n $E2E_XVFB_DISPLAY ]]; then
    export DISPLAY=$E2E_XVFB_DISPLAY
    e2e_log "Xvfb runs on display $DISPLAY, screen $E2E_SCREEN (up in $E2E_WAITED_MS ms)"
    return 0
  fi
  e2e_fail "Xvfb did not start within 30 s (see $E2E_DIR/xvfb.log)"
}

# Whether the Xvfb just started has written its display number and accepts clients
# (then E2E_XVFB_DISPLAY is set); also true once it has ended, so that the wait stops.
e2e_xvfb_answers() {
  local n
  E2E_XVFB_DISPLAY=""
  kill -0 "$E2E_XVFB_PID" 2>/dev/null || return 0
  # The file is made by the background shell that starts Xvfb: it may not be there yet.
  n=$(cat "$E2E_DIR/xvfb.display" 2>/dev/null) || n=""
  [[ $n =~ ^[0-9]+$ ]] && DISPLAY=":$n" xwininfo -root >/dev/null 2>&1 || return 1
  E2E_XVFB_DISPLAY=":$n"
}

# e2e_restart_xvfb SIZE: stops the test's X server (the game must have ended) and starts
# another one with a screen of SIZE, e.g. 3840x2160.
e2e_restart_xvfb() {
  if [[ -n $E2E_XVFB_PID ]]; then
    kill "$E2E_XVFB_PID" 2>/dev/null || true
    wait "$E2E_XVFB_PID" 2>/dev/null || true
  fi
  E2E_XVFB_PID=""
  E2E_SCREEN=$1
  e2e_start_xvfb
}

# Allegro plays through ALSA's default device; this makes it a file in the test folder.
# The configuration stands alone: it does not include the system's alsa.conf, whose hooks
# load /etc/alsa/conf.d, /etc/asound.conf, ~/.asoundrc and $XDG_CONFIG_HOME/alsa/asoundrc
# after this file and so override its default device (PipeWire's ALSA plugin does, and
# PulseAudio's while its server runs). The file and null plugins are built into the
# library, so nothing else is needed: no card, no mixer (Allegro's ALSA driver goes on
# without volume control when ctl "default" cannot be opened) and no MIDI device.
e2e_write_alsa_config() {
  cat >"$E2E_DIR/asound.conf" <<EOF
pcm.!default { type file; slave.pcm { type null }; file "$E2E_AUDIO"; format "raw" }
EOF
}

# e2e_write_highs LINE...: writes highs.dat into the working folder, one line each.
e2e_write_highs() { printf '%s\n' "$@" >"$E2E_WORK/highs.dat"; }

# The index in gamegfx.dat of the object of a name (BACKGROUND_BMP), as the build's
# gamegfx.h (written by `dat -h` from the build's table of the objects) gives it.
e2e_object_index() {
  local index
  index=$(awk -v name="GAMEGFX_$1" '$1 == "#define" && $2 == name { print $3 }' "$E2E_GAMEGFX_H")
  [[ -n $index ]] || e2e_fail "$E2E_GAMEGFX_H gives no index of an object $1"
  echo "$index"
}

# Exports the pictures of gamegfx.dat that the screens are compared with, by their index
# in the datafile: they are what the game loads, drawn as the generator drew them.
# ctest passes the path of gamegfx.h as TESSORA_GAMEGFX_H; run by hand, the test finds it
# where the build puts it beside gamegfx.dat.
e2e_extract_references() {
  E2E_GAMEGFX_H=${TESSORA_GAMEGFX_H:-$(dirname "$E2E_DAT")/assets/include/gamegfx.h}
  [[ -f $E2E_GAMEGFX_H ]] || e2e_fail "no gamegfx.h at $E2E_GAMEGFX_H (set TESSORA_GAMEGFX_H)"
  local listing names=() music
  listing=$(dat -l "$E2E_DAT" </dev/null) || e2e_fail "dat cannot list $E2E_DAT"
  # The length of the music, in seconds, e.g. "sample (16 bit mono, 22050, 15.0 sec)".
  music=$(e2e_object_index MUSIC_WAV)
  E2E_MUSIC_SECONDS=$(printf '%s\n' "$listing" | awk -v m="$music" '/^- / && n++ == m { for (i = 1; i < NF; i++) if ($(i + 1) ~ /^sec/) print $i }')
  [[ -n $E2E_MUSIC_SECONDS ]] || e2e_fail "object $music of $E2E_DAT is not a sample of a length: $listing"
  mapfile -t names < <(printf '%s\n' "$listing" | awk -F' - ' '/^- / { gsub(/ +$/, "", $2); print $2 }')
  local entry index role
  for entry in BACKGROUND_BMP:background WELL_BMP:well BLOCK0_BMP:block0 BLOCK1_BMP:block1 BLOCK2_BMP:block2 \
               BLOCK3_BMP:block3 BLOCK4_BMP:block4 SETTLED_BMP:settled; do
    index=$(e2e_object_index "${entry%%:*}")
    role=${entry#*:}
    local name=${names[$index]:-}
    [[ -n $name ]] || e2e_fail "object $index of $E2E_DAT has no name to extract it by: $listing"
    local out=$E2E_DIR/extract/$index
    mkdir -p "$out"
    dat -e -o "$out/" "$E2E_DAT" "$name" </dev/null >/dev/null || e2e_fail "dat cannot extract $name"
    local file
    file=$(find "$out" -type f | head -n 1)
    [[ -n $file ]] || e2e_fail "dat extracted nothing for object $index ($name)"
    convert "$file" -alpha off -depth 8 "$E2E_REF/$role.png"
  done
  # Sprites: magenta (the mask colour) is transparent.
  for role in block0 block1 block2 block3 block4 settled; do
    convert "$E2E_REF/$role.png" -fuzz 3% -transparent '#ff00ff' "$E2E_REF/$role-masked.png"
  done
  # The empty play frame: background, then the well picture at (200, 20).
  convert "$E2E_REF/background.png" "$E2E_REF/well.png" -geometry +200+20 -composite \
    -depth 8 "$E2E_REF/frame.png"
  E2E_WELL_W=$(identify -format '%w' "$E2E_REF/well.png")
  E2E_WELL_H=$(identify -format '%h' "$E2E_REF/well.png")
}

# -------------------------------------------------------------------------- the game

# Starts a command in a folder as the game under test: its output goes to game.out and
# game.err, and a subshell, left out of the job table, waits for it and writes its exit
# status into game.status.
#   e2e_start_command FOLDER COMMAND [ARGS...]
e2e_start_command() {
  local folder=$1
  shift
  rm -f "$E2E_DIR/game.pid" "$E2E_DIR/game.status"
  (
    cd "$folder"
    "$@" >"$E2E_DIR/game.out" 2>"$E2E_DIR/game.err" &
    echo $! >"$E2E_DIR/game.pid"
    status=0
    wait $! || status=$?
    echo "$status" >"$E2E_DIR/game.status"
  ) &
  disown
  e2e_wait_for 2 "the started process's id in $E2E_DIR/game.pid" test -s "$E2E_DIR/game.pid"
  E2E_GAME_PID=$(cat "$E2E_DIR/game.pid")
}

# Tests of a player's own files run the game as a player without root's privileges, since
# root passes every permission check. As an ordinary user the player is that user, who runs
# the game as it is. As root the player is nobody (of nogroup): the build may lie where
# nobody cannot enter (a home of mode 0700, /root), so the player gets its own copy of the
# game in the test's folder, and the working folder, its home and the sound recording
# become its own. Sets E2E_PLAYER and E2E_PLAYER_GROUP, E2E_AS_PLAYER to the command that
# runs a program as the player (empty for the user itself) and E2E_BIN to the player's game.
e2e_use_player() {
  if ((EUID != 0)); then
    E2E_PLAYER=$(id -un)
    E2E_PLAYER_GROUP=$(id -gn)
    E2E_AS_PLAYER=()
    e2e_log "the player is the user running the test, $E2E_PLAYER"
    return 0
  fi
  command -v setpriv >/dev/null || e2e_fail "the tool 'setpriv' is missing (scripts/deps installs util-linux)"
  E2E_PLAYER=nobody
  E2E_PLAYER_GROUP=nogroup
  E2E_AS_PLAYER=(setpriv --reuid="$E2E_PLAYER" --regid="$E2E_PLAYER_GROUP" --clear-groups)
  chmod 755 "$E2E_DIR"
  install -D -m 755 "$E2E_BIN" "$E2E_DIR/bin/${E2E_BIN##*/}"
  E2E_BIN=$E2E_DIR/bin/${E2E_BIN##*/}
  chmod a+r "$E2E_WORK/gamegfx.dat" "$E2E_DIR/asound.conf"
  touch "$E2E_AUDIO"
  chown "$E2E_PLAYER:$E2E_PLAYER_GROUP" "$E2E_WORK" "$E2E_DIR/home" "$E2E_AUDIO"
  "${E2E_AS_PLAYER[@]}" test -x "$E2E_BIN" -a -r "$E2E_WORK/gamegfx.dat" -a -w "$E2E_WORK" ||
    e2e_fail "the player $E2E_PLAYER cannot reach the test's folder $E2E_DIR: one of the folders above it is closed to others (set TMPDIR to a folder that every user may enter, such as /tmp)"
  e2e_log "the player is $E2E_PLAYER, with its own copy of the game, $E2E_BIN"
}

# e2e_give_to_player PATH...: makes files and folders the player's own, as the player's
# own files are (those of the user running the test are already).
e2e_give_to_player() {
  if ((EUID == 0)); then chown -h "$E2E_PLAYER:$E2E_PLAYER_GROUP" "$@"; fi
}

# Starts the game in the working folder with its sound going into OUT.raw.
e2e_start_game() {
  e2e_start_command "$E2E_WORK" env HOME="$E2E_DIR/home" ALSA_CONFIG_PATH="$E2E_DIR/asound.conf" "$E2E_BIN"
  e2e_log "game started, process $E2E_GAME_PID"
}

e2e_game_running() { [[ ! -e $E2E_DIR/game.status ]]; }
e2e_game_ended() { [[ -e $E2E_DIR/game.status ]]; }

e2e_require_running() {
  e2e_game_running || e2e_fail "the game has ended unexpectedly ($*), exit status $(cat "$E2E_DIR/game.status"); see $E2E_DIR/game.err"
}

# Prints the id of the game's visible window titled tessora (the graphics-mode dialog,
# once it shows), waiting up to 20 s. On a failure the server's window tree is kept in
# the test's folder, with the windows so named, mapped or not, in the message.
e2e_dialog_window() {
  E2E_DIALOG_WIN=""
  e2e_wait_for_quietly 20 e2e_dialog_shown || true
  if [[ -z $E2E_DIALOG_WIN ]]; then
    e2e_require_running "waiting for the dialog"
    xwininfo -root -tree >"$E2E_DIR/windows.txt" 2>&1 || true
    e2e_fail "no visible window titled tessora within 20 s (windows so named, mapped or not: $(xdotool search --name '^tessora$' 2>/dev/null | tr '\n' ' '); tree in $E2E_DIR/windows.txt)"
  fi
  echo "$E2E_DIALOG_WIN"
}

# Whether a visible window titled tessora exists (E2E_DIALOG_WIN); also true once the
# game has ended, which the caller then reports.
e2e_dialog_shown() {
  e2e_game_running || return 0
  E2E_DIALOG_WIN=$(xdotool search --onlyvisible --name '^tessora$' 2>/dev/null | head -n 1) || true
  [[ -n $E2E_DIALOG_WIN ]]
}

# Accepts Allegro's graphics-mode dialog with Return and waits for the 640x480 screen.
e2e_accept_dialog() {
  local win
  e2e_check "the graphics-mode dialog opens in a 320x200 window titled tessora"
  win=$(e2e_dialog_window)
  local geometry
  geometry=$(xwininfo -id "$win")
  local w h
  w=$(awk '/Width:/ { print $2 }' <<<"$geometry")
  h=$(awk '/Height:/ { print $2 }' <<<"$geometry")
  [[ $w == 320 && $h == 200 ]] || e2e_fail "the dialog window is ${w}x${h}, not 320x200"
  e2e_ok "window $win, ${w}x${h}"
  e2e_focus_dialog "$win"
  e2e_hold Return 60
  if ! e2e_wait_quietly 8 e2e_is_game_screen; then
    e2e_require_running "after Return in the dialog"
    e2e_fail "the dialog did not take Return (the X server's focus is on $(xdotool getwindowfocus 2>&1)); last screenshot $E2E_LAST_SHOT"
  fi
  e2e_ok "Return accepted the dialog: the 640x480 screen is up ($E2E_LAST_SHOT)"
}

# e2e_focus_dialog WINDOW: brings the dialog to where a key reaches it: the window has the
# X server's input focus (as the server itself reports it) and the dialog is drawn.
e2e_focus_dialog() {
  local win=$1
  xdotool windowfocus --sync "$win"
  e2e_wait_for 5 "the X server's focus on the dialog window $win (it is on $(xdotool getwindowfocus 2>&1))" \
    e2e_has_focus "$win"
  e2e_wait_until "the dialog drawn" 15 e2e_is_dialog
  e2e_ok "dialog drawn and focused ($E2E_LAST_SHOT)"
}

# e2e_choose_auto_windowed WINDOW: in the focused, drawn dialog, moves the selection two
# entries down the driver list to "Auto windowed" (each Down waited for until the dialog
# has drawn the moved selection) and presses Return.
e2e_choose_auto_windowed() {
  local down before
  for down in 1 2; do
    e2e_shot "dialog-before-down-$down"
    before=$E2E_LAST_SHOT
    e2e_hold Down 60
    e2e_wait_until "the dialog's selection moved by Down $down" 5 e2e_dialog_changed "$before"
  done
  e2e_hold Return 60
}

# e2e_dialog_changed BEFORE SHOT: the dialog's 320x200 differs from BEFORE in a few
# hundred pixels at least (a selection bar moved).
e2e_dialog_changed() { (($(e2e_differing "$2" 0 0 "$1" 0 0 320 200) > 200)); }

# e2e_has_focus WINDOW: whether the X server's input focus is on the window or inside it.
e2e_has_focus() {
  local focus child
  focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
  # xdotool prints ids in decimal, xwininfo in hexadecimal: compared as numbers.
  (($(printf '%d' "$1") == focus)) && return 0
  for child in $(xwininfo -children -id "$1" 2>/dev/null | awk '/^ +0x/ { print $1 }'); do
    (($(printf '%d' "$child") == focus)) && return 0
  done
  return 1
}

# The dialog: the 320x200 window at the top left holds much white and some black, and
# it is drawn to the end: its list of modes, drawn after the list of drivers, shows its
# rows (some 1200 black pixels in its third to eighth rows; a list not drawn yet is white).
e2e_is_dialog() {
  local white modes
  white=$(e2e_count_colour "$1" 0 0 320 200 255 255 255 0)
  ((white > 10000)) || return 1
  modes=$(e2e_count_colour "$1" 205 62 80 48 0 0 0 0)
  ((modes > 600))
}

# The game's screen fills all 640x480: the part the dialog does not cover is drawn.
e2e_is_game_screen() {
  local black
  black=$(e2e_count_colour "$1" 320 200 320 280 0 0 0 0)
  ((black < 320 * 280 / 2))
}

# e2e_wait_exit SECONDS: waits for the game to end and checks that its exit status is 0.
e2e_wait_exit() {
  local status
  e2e_wait_for_quietly "$1" e2e_game_ended ||
    e2e_fail "the game is still running $1 s after it was told to quit"
  status=$(cat "$E2E_DIR/game.status")
  E2E_GAME_PID=""
  [[ $status -eq 0 ]] || e2e_fail "the game ended with exit status $status (see $E2E_DIR/game.err)"
  e2e_ok "the game ended with exit status 0"
}

# ------------------------------------------------------------------------------- keys

# e2e_hold KEY MILLISECONDS: holds a key down (xdotool key names, e.g. Left, Return, 1).
# One xdotool process does all three, so that starting a process does not lengthen
# the hold.
e2e_hold() {
  xdotool keydown "$1" sleep "$(awk -v ms="$2" 'BEGIN { printf "%.3f", ms / 1000 }')" keyup "$1" # the hold is the rule: the game polls key[]
}

# e2e_type KEY...: short presses for the screens that read the key queue.
e2e_type() {
  local k
  for k in "$@"; do
    xdotool keydown "$k" sleep 0.03 keyup "$k" sleep 0.05 # times of the rule: 30 ms down, 50 ms up before the next press
  done
}

# ------------------------------------------------------------------------ screenshots

# e2e_shot NAME: a screenshot of the root window; sets E2E_LAST_SHOT to its path.
e2e_shot() {
  E2E_SHOT_NO=$((E2E_SHOT_NO + 1))
  E2E_LAST_SHOT=$(printf '%s/%02d-%s.png' "$E2E_SHOTS" "$E2E_SHOT_NO" "$1")
  e2e_grab "$E2E_LAST_SHOT"
}

# With E2E_PICTURE set (WIDTHxHEIGHT+X+Y: where the game shows its 640x480 picture
# enlarged on a larger screen) the screenshot is that part, brought back to 640x480 by
# taking one pixel of each square, so that every check reads it as at 1x.
e2e_grab() {
  if [[ -n ${E2E_PICTURE:-} ]]; then
    xwd -root -silent | convert xwd:- -crop "$E2E_PICTURE" +repage -sample 640x480\! -depth 8 "png24:$1"
  else
    xwd -root -silent | convert xwd:- -depth 8 "png24:$1"
  fi
}

# e2e_wait_until WHAT SECONDS PREDICATE ARGS...: takes screenshots until PREDICATE
# SHOT ARGS... succeeds; fails after SECONDS. E2E_LAST_SHOT is the screenshot that passed.
e2e_wait_until() {
  local what=$1 seconds=$2
  shift 2
  if ! e2e_wait_quietly "$seconds" "$@"; then
    e2e_require_running "waiting for $what"
    e2e_fail "timed out after $seconds s waiting for $what; last screenshot $E2E_LAST_SHOT"
  fi
}

# The same without failing: returns non-zero after SECONDS, or once the game has ended.
e2e_wait_quietly() {
  local seconds=$1 file
  shift
  E2E_SHOT_NO=$((E2E_SHOT_NO + 1))
  file=$(printf '%s/%02d-wait-%s.png' "$E2E_SHOTS" "$E2E_SHOT_NO" "$1")
  E2E_LAST_SHOT=$file
  if [[ -n $E2E_GAME_PID ]]; then
    wl_wait -p "$E2E_GAME_PID" "$seconds" e2e_shot_shows "$file" "$@"
  else
    wl_wait "$seconds" e2e_shot_shows "$file" "$@"
  fi
}

# e2e_shot_shows FILE PREDICATE [ARGS...]: takes a screenshot into FILE and tells whether
# PREDICATE ARGS... FILE holds.
e2e_shot_shows() {
  local file=$1
  shift
  e2e_grab "$file"
  "$@" "$file"
}

# -------------------------------------------------------------------------- pixels

# e2e_pixel FILE X Y: prints "R G B" of one pixel.
e2e_pixel() {
  convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- |
    awk -F'[(),]' 'NR == 2 { print $3 + 0, $4 + 0, $5 + 0 }'
}

# e2e_near "R G B" "R G B" [TOLERANCE]: whether every channel is within the tolerance.
e2e_near() {
  awk -v a="$1" -v b="$2" -v t="${3:-$E2E_TOL}" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    for (i = 1; i <= 3; i++) { d = x[i] - y[i]; if (d < 0) d = -d; if (d > t) exit 1 }
  }'
}

# Threshold of a difference image, as a percentage, for a tolerance in 8-bit steps.
e2e_threshold() { awk -v t="$1" 'BEGIN { printf "%.4f%%", (t + 0.5) * 100 / 255 }'; }

# e2e_count_colour FILE X Y W H R G B [TOLERANCE]: pixels of the region within the
# tolerance of the colour.
e2e_count_colour() {
  local file=$1 x=$2 y=$3 w=$4 h=$5 r=$6 g=$7 b=$8 tol=${9:-$E2E_TOL}
  convert "$file" -crop "${w}x${h}+$x+$y" +repage \( +clone -fill "rgb($r,$g,$b)" -colorize 100 \) \
    -compose difference -composite -separate -evaluate-sequence max -threshold "$(e2e_threshold "$tol")" \
    -format '%[fx:int(w*h*(1-mean)+0.5)]' info:
}

# e2e_text_pixels FILE REF X Y W H [R G B]: pixels of the text colour that FILE has in the
# region beyond those that the reference picture REF has there.
e2e_text_pixels() {
  local file=$1 ref=$2 x=$3 y=$4 w=$5 h=$6
  local rgb=$E2E_TEXT_RGB
  if (($# >= 9)); then rgb="$7 $8 $9"; fi
  local r g b counts shot_count ref_count
  read -r r g b <<<"$rgb"
  # Both pictures at once: their difference from the colour, the largest channel of it,
  # and the pixels where that stays within the tolerance.
  counts=$(convert "$file" "$ref" -crop "${w}x${h}+$x+$y" +repage null: \( -size "${w}x${h}" "xc:rgb($r,$g,$b)" \) \
    -compose difference -layers composite -grayscale Brightness -threshold "$(e2e_threshold "$E2E_TOL")" \
    -format '%[fx:int(w*h*(1-mean)+0.5)] ' info:)
  read -r shot_count ref_count <<<"$counts"
  echo $((shot_count - ref_count))
}

# e2e_text_box FILE REF X Y W H [R G B]: "COUNT LEFT TOP RIGHT BOTTOM" of the pixels of
# the colour that FILE has in the region and REF has not there (the box in screen
# coordinates); just "0" when there are none.
e2e_text_box() {
  local file=$1 ref=$2 x=$3 y=$4 w=$5 h=$6
  local rgb=$E2E_TEXT_RGB
  if (($# >= 9)); then rgb="$7 $8 $9"; fi
  local r g b out
  read -r r g b <<<"$rgb"
  # Masks of pixels off the colour; the shot's negated times the reference's is the
  # colour in the shot alone. The 1-pixel black border keeps an empty mask from
  # trimming to nothing; -border composes, so the compose method goes back to over.
  out=$(convert "$file" "$ref" -crop "${w}x${h}+$x+$y" +repage null: \( -size "${w}x${h}" "xc:rgb($r,$g,$b)" \) \
    -compose difference -layers composite -grayscale Brightness -threshold "$(e2e_threshold "$E2E_TOL")" \
    \( -clone 0 -negate \) -delete 0 -compose multiply -composite -compose over -bordercolor black -border 1 \
    -format '%[fx:int(w*h*mean+0.5)] %@' info: 2>/dev/null)
  awk -v out="$out" -v x="$x" -v y="$y" 'BEGIN {
    split(out, f, " "); n = f[1] + 0
    if (n == 0 || split(f[2], p, /[x+]/) != 4) { print 0; exit }
    left = x + p[3] - 1; top = y + p[4] - 1
    print n, left, top, left + p[1] - 1, top + p[2] - 1
  }'
}

# e2e_expect_text_at WHAT FILE REF X Y W H MIN [R G B]: a text drawn at (X, Y), with at
# least MIN pixels of the colour in the box of W x H there, and none in the margin left
# of it and above it (E2E_MARGIN pixels, 6 unless set): its leftmost pixel lies in the
# columns X to X+3 (glyphs may begin with a blank column or two), its topmost in the
# rows Y to Y+E2E_TOP_SLACK (0 unless set: capitals and digits reach the top row).
e2e_expect_text_at() {
  local what=$1 file=$2 ref=$3 x=$4 y=$5 w=$6 h=$7 min=$8
  shift 8
  local margin=${E2E_MARGIN:-6} slack=${E2E_TOP_SLACK:-0}
  local n left top
  read -r n left top _ _ <<<"$(e2e_text_box "$file" "$ref" $((x - margin)) $((y - margin)) \
    $((w + margin)) $((h + margin)) "$@")"
  ((n >= min)) || e2e_fail "$what: only $n pixels of its colour in x $((x - margin))-$((x + w - 1)), y $((y - margin))-$((y + h - 1)) (expected at least $min) in $file"
  ((left >= x && left <= x + 3 && top >= y && top <= y + slack)) ||
    e2e_fail "$what: should start at ($x, $y), its pixels begin at ($left, $top) in $file"
  e2e_ok "$what: $n pixels from ($left, $top)"
}

# e2e_expect_text WHAT FILE REF X Y W H MIN [R G B]: at least MIN pixels of text colour
# in the region beyond the reference.
e2e_expect_text() {
  local what=$1 file=$2 ref=$3 x=$4 y=$5 w=$6 h=$7 min=$8
  shift 8
  local n
  n=$(e2e_text_pixels "$file" "$ref" "$x" "$y" "$w" "$h" "$@")
  ((n >= min)) || e2e_fail "$what: only $n pixels of text colour in x $x-$((x + w - 1)), y $y-$((y + h - 1)) (expected at least $min) in $file"
  e2e_ok "$what: $n text pixels in x $x-$((x + w - 1)), y $y-$((y + h - 1))"
}

# e2e_expect_no_text WHAT FILE REF X Y W H [R G B]: no text colour beyond the reference.
e2e_expect_no_text() {
  local what=$1 file=$2 ref=$3 x=$4 y=$5 w=$6 h=$7
  shift 7
  local n
  n=$(e2e_text_pixels "$file" "$ref" "$x" "$y" "$w" "$h" "$@")
  ((n <= 0)) || e2e_fail "$what: $n pixels of text colour in x $x-$((x + w - 1)), y $y-$((y + h - 1)), where there should be none, in $file"
  e2e_ok "$what: nothing drawn in x $x-$((x + w - 1)), y $y-$((y + h - 1))"
}

# e2e_differing FILE X Y REF RX RY W H [TOLERANCE]: pixels of FILE's region (at X, Y) that
# differ from REF's region (at RX, RY) by more than the tolerance in some channel.
e2e_differing() {
  local file=$1 x=$2 y=$3 ref=$4 rx=$5 ry=$6 w=$7 h=$8 tol=${9:-$E2E_TOL}
  convert \( "$file" -crop "${w}x${h}+$x+$y" +repage \) \( "$ref" -crop "${w}x${h}+$rx+$ry" +repage \) \
    -compose difference -composite -separate -evaluate-sequence max -threshold "$(e2e_threshold "$tol")" \
    -format '%[fx:int(w*h*mean+0.5)]' info:
}

# e2e_red_blue_pixels REF X Y W H: pixels of the region whose red and blue differ by more
# than 24 steps, where an exchange of red and blue would show.
e2e_red_blue_pixels() {
  convert "$1" -crop "${4}x${5}+$2+$3" +repage -separate -delete 1 -compose difference -composite \
    -threshold "$(e2e_threshold 24)" -format '%[fx:int(w*h*mean+0.5)]' info:
}

# ----------------------------------------------------------------- cells of the well

# e2e_classify FILE X Y COLS ROWS: reads a grid of 20x20 cells whose top-left corner is
# (X, Y) and prints one character per cell, rows separated by '/': '.' as in the empty
# frame, '#' the settled-block picture, '0' to '4' the block sprite of that colour, '?'
# something else. The empty frame is the background with the well picture on it.
e2e_classify() {
  local file=$1 x=$2 y=$3 cols=$4 rows=$5
  local w=$((cols * 20)) h=$((rows * 20))
  local key="grid-$x-$y-$cols-$rows"
  local refs=(empty settled block0 block1 block2 block3 block4)
  if [[ ! -f $E2E_REF/$key-empty.png ]]; then
    convert "$E2E_REF/frame.png" -crop "${w}x${h}+$x+$y" +repage "$E2E_REF/$key-empty.png"
    local r
    for r in "${refs[@]:1}"; do
      convert "$E2E_REF/$key-empty.png" \( -size "${w}x${h}" "tile:$E2E_REF/$r-masked.png" \) \
        -composite -alpha off "$E2E_REF/$key-$r.png"
    done
  fi
  # One difference image per picture, stacked, then reduced to the share of differing
  # pixels in each cell.
  local args=() r
  for r in "${refs[@]}"; do
    args+=(\( mpr:crop "$E2E_REF/$key-$r.png" -compose difference -composite \))
  done
  convert "$file" -crop "${w}x${h}+$x+$y" +repage -write mpr:crop +delete "${args[@]}" -append \
    -separate -evaluate-sequence max -threshold "$(e2e_threshold "$E2E_TOL")" \
    -scale "${cols}x$((rows * ${#refs[@]}))!" -depth 8 txt:- |
    awk -F'[:(,]' -v rows="$rows" -v names="${refs[*]}" '
      BEGIN { split(names, ref, " ") }
      NR > 1 { k = int($2 / rows); print ref[k + 1], $1 "," ($2 - k * rows), $4 + 0 }' |
    awk -v cols="$cols" -v rows="$rows" '
    { split($2, p, ","); cell = p[2] * cols + p[1]
      if (!(cell in best) || $3 < best[cell]) { best[cell] = $3; which[cell] = $1 } }
    END {
      sym["empty"] = "."; sym["settled"] = "#"
      for (k = 0; k < 5; k++) sym["block" k] = k
      out = ""
      for (r = 0; r < rows; r++) {
        if (r > 0) out = out "/"
        for (c = 0; c < cols; c++) {
          cell = r * cols + c
          # a cell matches a picture when at most a tenth of its pixels differ
          out = out (best[cell] <= 26 ? sym[which[cell]] : "?")
        }
      }
      print out
    }'
}

# The well: 10 columns, 20 rows, from (220, 40).
e2e_well_map() { e2e_classify "$1" 220 40 10 20; }

# The preview: 5x5 cells from (450, 120); the next piece's pivot is in cell (2, 2).
e2e_preview_map() { e2e_classify "$1" 450 120 5 5; }

# e2e_well_bottom_busy: a quick look, without a saved screenshot, whether anything
# covers the two bottom rows of the well (y 400-439).
e2e_well_bottom_busy() {
  [[ -f $E2E_REF/bottom-empty.png ]] ||
    convert "$E2E_REF/frame.png" -crop 200x40+220+400 +repage "$E2E_REF/bottom-empty.png"
  local share
  share=$(xwd -root -silent | convert xwd:- -crop 200x40+220+400 +repage "$E2E_REF/bottom-empty.png" \
    -compose difference -composite -separate -evaluate-sequence max \
    -threshold "$(e2e_threshold "$E2E_TOL")" -format '%[fx:int(1000*mean)]' info:)
  ((share >= 20))
}

# e2e_cells MAP CHARS: "column row" of every cell whose character is one of CHARS.
e2e_cells() {
  awk -v map="$1" -v chars="$2" 'BEGIN {
    n = split(map, rows, "/")
    for (r = 1; r <= n; r++)
      for (c = 1; c <= length(rows[r]); c++)
        if (index(chars, substr(rows[r], c, 1))) print c - 1, r - 1
  }'
}

# e2e_cell_chars MAP CHARS: the distinct characters of those cells, e.g. "3".
e2e_cell_chars() {
  awk -v map="$1" -v chars="$2" 'BEGIN {
    gsub("/", "", map)
    for (i = 1; i <= length(map); i++) { ch = substr(map, i, 1); if (index(chars, ch) && !(ch in seen)) { seen[ch]; out = out ch } }
    print out
  }'
}

# Blocks of the shapes in rotation 0, as (column, row) offsets from the pivot.
E2E_SHAPES=(
  "0,0 1,0 0,1 1,1"
  "0,0 -1,0 1,0 2,0"
  "0,0 0,-1 0,1 1,1"
  "0,0 0,-1 -1,1 0,1"
  "0,0 1,-1 1,0 0,1"
  "0,0 0,-1 1,0 1,1"
  "0,0 0,-1 1,0 0,1"
)

# e2e_shape_at "CELLS" COLUMN ROW: prints the shape whose rotation 0 with its pivot at
# (COLUMN, ROW) covers exactly the cells ("column row" lines); returns 1 if none does.
e2e_shape_at() {
  local cells=$1 col=$2 row=$3 s
  local want
  want=$(sort <<<"$cells" | tr '\n' ';')
  for s in "${!E2E_SHAPES[@]}"; do
    local got
    got=$(tr ' ' '\n' <<<"${E2E_SHAPES[$s]}" | awk -F, -v c="$col" -v r="$row" '{ print $1 + c, $2 + r }' |
      sort | tr '\n' ';')
    if [[ $got == "$want" ]]; then
      echo "$s"
      return 0
    fi
  done
  return 1
}

# e2e_shift_cells "CELLS" DX DY: the cells moved by whole cells.
e2e_shift_cells() { awk -v dx="$2" -v dy="$3" 'NF == 2 { print $1 + dx, $2 + dy }' <<<"$1"; }

# Prints the map as a picture of the well, for the log.
e2e_show_map() { tr '/' '\n' <<<"$1" | sed 's/^/      |/; s/$/|/'; }

# -------------------------------------------------------------------------- sound

e2e_audio_size() { if [[ -f $E2E_AUDIO ]]; then stat -c %s "$E2E_AUDIO"; else echo 0; fi; }

# e2e_audio_loud FROM TO: samples between the byte offsets that are not silence.
e2e_audio_loud() {
  local from=$(($1 / 4 * 4)) to=$2
  ((to > from)) || { echo 0; return 0; }
  od -An -t"$E2E_SAMPLE_TYPE" -v -j "$from" -N $((to - from)) "$E2E_AUDIO" |
    awk -v s="$E2E_SILENCE" -v t="$E2E_SILENCE_TOL" '
      { for (i = 1; i <= NF; i++) { d = $i - s; if (d > t || d < -t) n++ } }
      END { print n + 0 }'
}

# e2e_wait_audio BYTES SECONDS: waits until the recording holds at least BYTES bytes.
e2e_wait_audio() {
  e2e_wait_for_quietly "$2" e2e_audio_reached "$1" || true
  if (($(e2e_audio_size) < $1)); then
    e2e_require_running "waiting for sound to be written"
    e2e_fail "the sound recording $E2E_AUDIO did not reach $1 bytes within $2 s (it has $(e2e_audio_size))"
  fi
}

# e2e_audio_reached BYTES: whether the recording holds BYTES bytes; also true once the
# game has ended, which the caller then reports.
e2e_audio_reached() { (($(e2e_audio_size) >= $1)) || ! e2e_game_running; }

# e2e_wait_sound FROM SECONDS: waits for sound (not silence) written after byte FROM;
# prints the offset where it was found.
e2e_wait_sound() {
  e2e_wait_for_quietly "$2" e2e_sound_after "$1" || return 1
  echo "$E2E_SOUND_AT"
}

# e2e_sound_after FROM: whether sound was written after byte FROM (E2E_SOUND_AT is the size then).
e2e_sound_after() {
  E2E_SOUND_AT=$(e2e_audio_size)
  ((E2E_SOUND_AT > $1)) && (($(e2e_audio_loud "$1" "$E2E_SOUND_AT") > 0))
}

# ------------------------------------------------------------------ shared screens

# The main menu: its frame, title, entries and the black version label.
e2e_is_menu() {
  local frame
  frame=$(e2e_text_pixels "$1" "$E2E_REF/background.png" 93 40 451 1)
  ((frame > 400))
}

e2e_check_menu() {
  local shot=$1 bg=$E2E_REF/background.png
  e2e_check "the menu: frame x 93-543, y 40-92; title, entries and version label in place ($shot)"
  e2e_expect_text "frame, top edge y 40" "$shot" "$bg" 93 40 451 1 440
  e2e_expect_text "frame, bottom edge y 92" "$shot" "$bg" 93 92 451 1 440
  e2e_expect_text "frame, left edge x 93" "$shot" "$bg" 93 40 1 53 50
  e2e_expect_text "frame, right edge x 543" "$shot" "$bg" 543 40 1 53 50
  e2e_expect_no_text "outside the frame, left of it" "$shot" "$bg" 0 0 93 120
  e2e_expect_no_text "outside the frame, above it" "$shot" "$bg" 93 0 451 40
  e2e_expect_text_at "\"TESSORA\" at (100, 50)" "$shot" "$bg" 100 50 440 42 300
  e2e_expect_no_text "between frame and title" "$shot" "$bg" 94 41 6 51
  e2e_expect_text_at "\"!GAME MENU!\" at (170, 130)" "$shot" "$bg" 170 130 400 45 300
  e2e_expect_no_text "left of \"!GAME MENU!\"" "$shot" "$bg" 0 121 170 60
  e2e_expect_text_at "\"1: Play the game\" at (34, 220)" "$shot" "$bg" 34 220 500 45 300
  e2e_expect_no_text "left of the first entry (it starts at x 34)" "$shot" "$bg" 0 215 34 45
  local y entry
  for entry in "270:2: Help" "320:3: High Score" "370:4: Quit"; do
    y=${entry%%:*}
    e2e_expect_text_at "\"${entry#*:}\" at (20, $y)" "$shot" "$bg" 20 "$y" 400 45 200
    e2e_expect_no_text "left of it" "$shot" "$bg" 0 "$y" 20 45
  done
  E2E_TOP_SLACK=2 e2e_expect_text_at "black version label \"v.1.1\" at (500, 430)" "$shot" "$bg" 500 430 40 8 30 $E2E_BLACK_RGB
  e2e_expect_no_text "no black beside the label" "$shot" "$bg" 480 420 20 30 $E2E_BLACK_RGB
  e2e_expect_no_text "no black below the label" "$shot" "$bg" 490 438 80 20 $E2E_BLACK_RGB
}

# The game-over screen: frame x 140-490, y 40-92 and "!!!GAME OVER!!!".
e2e_is_game_over() {
  local frame title
  frame=$(e2e_text_pixels "$1" "$E2E_REF/background.png" 140 40 351 1)
  title=$(e2e_text_pixels "$1" "$E2E_REF/background.png" 50 200 400 45)
  ((frame > 320 && title > 200))
}

# e2e_check_game_over SHOT: its frame and texts; the score text is checked by the caller.
e2e_check_game_over() {
  local shot=$1 bg=$E2E_REF/background.png
  e2e_check "the game-over screen: frame x 140-490, y 40-92, and its texts ($shot)"
  e2e_expect_text "frame, top edge y 40" "$shot" "$bg" 140 40 351 1 340
  e2e_expect_text "frame, bottom edge y 92" "$shot" "$bg" 140 92 351 1 340
  e2e_expect_text "frame, left edge x 140" "$shot" "$bg" 140 40 1 53 50
  e2e_expect_text "frame, right edge x 490" "$shot" "$bg" 490 40 1 53 50
  e2e_expect_text_at "\"!!!GAME OVER!!!\" at (150, 50)" "$shot" "$bg" 150 50 340 42 300
  e2e_expect_text_at "\"Your score was:\" at (50, 200)" "$shot" "$bg" 50 200 500 45 300
  e2e_expect_text_at "\"Play again:\" at (170, 350)" "$shot" "$bg" 170 350 400 45 200
  e2e_expect_text_at "\"Y or N\" at (200, 400)" "$shot" "$bg" 200 400 300 45 100
  e2e_expect_no_text "left of the texts" "$shot" "$bg" 0 100 50 380
}

# The help page: the text's top line and the title, drawn over the background.
e2e_is_help() {
  local bg=$E2E_REF/background.png top title
  top=$(e2e_text_pixels "$1" "$bg" 25 280 546 1)
  title=$(e2e_text_pixels "$1" "$bg" 250 30 140 42)
  ((top > 500 && title > 200))
}

# The high-score screen: its title and the column of scores.
e2e_is_high_scores() {
  local bg=$E2E_REF/background.png title scores
  title=$(e2e_text_pixels "$1" "$bg" 180 30 300 42)
  scores=$(e2e_text_pixels "$1" "$bg" 305 150 100 240)
  ((title > 300 && scores > 300))
}

# A play frame: its labels "Score:" and "Next:" and the first small text of the HUD.
e2e_is_play_frame() {
  local score next small
  score=$(e2e_text_pixels "$1" "$E2E_REF/frame.png" 20 50 170 42)
  next=$(e2e_text_pixels "$1" "$E2E_REF/frame.png" 450 50 190 42)
  small=$(e2e_text_pixels "$1" "$E2E_REF/frame.png" 20 200 144 8)
  ((score > 300 && next > 300 && small > 100))
}

# Mean brightness of a screenshot, 0 to 1.
e2e_mean() { convert "$1" -colorspace gray -format '%[fx:mean]' info:; }
