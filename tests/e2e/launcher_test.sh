#!/usr/bin/env bash
# The launcher's errors, as a player on a desktop meets them. The built launcher is laid
# out with the game and gamegfx.dat as a package installs them, and run as an ordinary
# user (root passes every permission check) where it cannot do its work: a read-only
# XDG_DATA_HOME (one of them with a path longer than a line), an XDG_DATA_HOME below a
# plain file, a read-only data folder holding an older gamegfx.dat, neither XDG_DATA_HOME nor HOME, a game that is not installed. The
# user is the one running the test, or nobody when that is root (lib.sh, e2e_use_player). Each
# time the message goes to stderr and, with a display, into an xmessage window titled
# tessora that shows the same text whole, its lines folded (compared with a window that
# xmessage draws from the text on stderr), also where the desktop's default font is wide,
# and that waits until OK is pressed; then the
# launcher exits with status 1. Without DISPLAY, or with a display that does not answer, only stderr. A
# writable folder, last, gets no window: the launcher hands over to the game.
#
# Usage: launcher_test.sh GAME_BINARY GAMEGFX_DAT   (the launcher is the build directory's)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

build_dir=$(dirname "$E2E_BIN")
launcher=$build_dir/linux/tessora
[[ -f $launcher ]] || e2e_fail "no launcher at $launcher: the build was configured without the install rules"
command -v xmessage >/dev/null || e2e_fail "the tool 'xmessage' is missing (scripts/deps installs x11-utils)"
# The ordinary user must reach the folders of the test; only what a case makes read-only
# is closed to it. The launcher, the game and the datafile it runs are copies in the
# test's folder (install_at).
e2e_use_player

# install_at PREFIX [WHAT...]: the launcher, the game and gamegfx.dat under PREFIX in the
# package's layout (all of them unless WHAT names some of launcher, program, data).
install_at() {
  local prefix=$1
  shift
  local what=("$@")
  ((${#what[@]})) || what=(launcher program data)
  local item
  for item in "${what[@]}"; do
    case $item in
      launcher) install -D -m 755 "$launcher" "$prefix/games/tessora" ;;
      program) install -D -m 755 "$E2E_BIN" "$prefix/libexec/tessora/tessora" ;;
      data) install -D -m 644 "$E2E_DAT" "$prefix/share/games/tessora/gamegfx.dat" ;;
    esac
  done
}
prefix=$E2E_DIR/usr
install_at "$prefix"
partial=$E2E_DIR/partial   # a game whose executable is missing
install_at "$partial" launcher data
partial=$(readlink -f "$partial")

# start_launcher LAUNCHER VARIABLE=VALUE...: starts it as the ordinary user with only
# these variables and the PATH set, as the game under test (game.err, game.status).
start_launcher() {
  local program=$1
  shift
  e2e_start_command / "${E2E_AS_PLAYER[@]}" env -i PATH=/usr/bin:/bin "$@" "$program"
}

# The launcher's message window, a top-level window of xmessage titled tessora; prints
# its id, or nothing.
message_window() {
  xwininfo -root -children | awk '/^ +0x[0-9a-f]+ "tessora": \("xmessage" "Xmessage"\)/ { print $1; exit }'
}

# wait_window SECONDS: waits for the message window; sets win to its id.
wait_window() {
  e2e_wait_for_quietly "$1" window_or_end || true
  [[ -n $win ]] && return 0
  e2e_game_running || e2e_fail "the launcher ended (status $(cat "$E2E_DIR/game.status")) without a message window; stderr: $(cat "$E2E_DIR/game.err")"
  e2e_fail "no message window within $1 s; stderr: $(cat "$E2E_DIR/game.err")"
}

# Whether the message window is there (win) or the launcher has ended.
window_or_end() {
  win=$(message_window)
  [[ -n $win ]] || ! e2e_game_running
}

# wait_ended SECONDS: waits for the launcher to end; sets status to its exit status.
wait_ended() {
  e2e_wait_for_quietly "$1" e2e_game_ended || e2e_fail "the launcher still runs after $1 s"
  E2E_GAME_PID=""
  status=$(cat "$E2E_DIR/game.status")
}

# wait_no_window SECONDS: waits until no message window is left.
wait_no_window() {
  e2e_wait_for_quietly "$1" no_message_window || e2e_fail "a message window is still there after $1 s"
}

no_message_window() { [[ -z $(message_window) ]]; }

# Whether the reference window is there (win).
reference_window_shown() {
  win=$(message_window)
  [[ -n $win ]]
}

# window_picture WINDOW FILE: the window's content as a PNG.
window_picture() { xwd -id "$1" -silent | convert xwd:- -depth 8 "png24:$2"; }

# reference_picture TEXT_FILE FILE: a window that xmessage draws from the text with the
# launcher's options, as a PNG; the window is closed again.
reference_picture() {
  local pid win=""
  XENVIRONMENT=$wide_fonts xmessage -fn fixed -title tessora -center -buttons OK:0 -default OK -file "$1" 2>/dev/null &
  pid=$!
  e2e_wait_for_quietly 15 reference_window_shown || { kill "$pid"; e2e_fail "the reference xmessage showed no window"; }
  window_picture "$win" "$2"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # Gone before the next case looks for its own window.
  wait_no_window 10
}

# check_stderr NAME FIRST_LINE REASON: the launcher's stderr is "tessora: FIRST_LINE"
# and one more line, the failed tool's reason, which holds REASON.
check_stderr() {
  local name=$1 first=$2 reason=$3 err=$E2E_DIR/game.err
  [[ $(wc -l <"$err") -le 2 ]] || e2e_fail "$name: more on stderr than the message: $(cat "$err")"
  [[ $(head -n 1 "$err") == "tessora: $first" ]] ||
    e2e_fail "$name: stderr begins '$(head -n 1 "$err")', expected 'tessora: $first'"
  if [[ -n $reason ]]; then
    [[ $(sed -n 2p "$err") == *"$reason"* ]] || e2e_fail "$name: the reason '$(sed -n 2p "$err")' lacks '$reason'"
  else
    [[ $(wc -l <"$err") -eq 1 ]] || e2e_fail "$name: a second line on stderr: $(cat "$err")"
  fi
  e2e_ok "stderr: $(tr '\n' '|' <"$err")"
}

# ---------------------------------------------------------------- the cases' folders

# A desktop whose default font is wide, as on a machine with many fonts installed: X
# resources that make every text of xmessage the server's cursor font, which every X
# server has built in and whose glyphs are far wider than those of "fixed". What the
# window shows then depends neither on the fonts of this machine nor on its defaults.
wide_fonts=$E2E_DIR/wide-fonts.ad
echo '*font: cursor' >"$wide_fonts"
chmod 644 "$wide_fonts"

# Read-only for the user: the folder where the data folder would be made.
mkdir -m 555 "$E2E_DIR/read-only"
# A plain file where XDG_DATA_HOME needs a folder.
echo "not a folder" >"$E2E_DIR/plain-file"
chmod 644 "$E2E_DIR/plain-file"
# A data folder of an older install, read-only now, with a cut-short gamegfx.dat.
mkdir -p "$E2E_DIR/old-install/tessora"
head -c 4096 "$E2E_DAT" >"$E2E_DIR/old-install/tessora/gamegfx.dat"
chmod 644 "$E2E_DIR/old-install/tessora/gamegfx.dat"
chmod 555 "$E2E_DIR/old-install/tessora"
cp "$E2E_DIR/old-install/tessora/gamegfx.dat" "$E2E_DIR/old-gamegfx.dat"
# A read-only folder whose path is longer than a line of the message, wherever the test
# runs.
long_path=$E2E_DIR/a-folder-whose-name-alone-is-longer-than-the-sixty-columns-of-a-line
mkdir -p "$long_path"
chmod 555 "$long_path"
# A display number where no server answers.
dead=$((${DISPLAY#:} + 100))
while DISPLAY=":$dead" xwininfo -root >/dev/null 2>&1; do dead=$((dead + 1)); done

# The widest window xmessage makes on this screen, for a line far too long for it: a
# narrower window shows its lines whole.
printf '%0300d\n' 0 >"$E2E_DIR/too-wide-text"
reference_picture "$E2E_DIR/too-wide-text" "$E2E_SHOTS/too-wide.png"
widest=$(identify -format %w "$E2E_SHOTS/too-wide.png")

home=HOME=/nonexistent   # a home that does not exist, as nobody's in the system's passwd
no_home=""               # neither HOME nor XDG_DATA_HOME

# The cases: a name, the display (x: this test's Xvfb, -: none, dead: one that does not
# answer), the launcher (usr or partial), the variables, the first line of the message,
# and what the reason on its second line says ("" for no second line).
cases=(
  "read-only-data-home|x|usr|$home XDG_DATA_HOME=$E2E_DIR/read-only|cannot create the folder for the game's files, $E2E_DIR/read-only/tessora|Permission denied"
  "data-home-below-a-file|x|usr|$home XDG_DATA_HOME=$E2E_DIR/plain-file/data|cannot create the folder for the game's files, $E2E_DIR/plain-file/data/tessora|Not a directory"
  "long-read-only-path|x|usr|$home XDG_DATA_HOME=$long_path|cannot create the folder for the game's files, $long_path/tessora|Permission denied"
  "read-only-data-folder|x|usr|$home XDG_DATA_HOME=$E2E_DIR/old-install|cannot copy the game's data file gamegfx.dat into $E2E_DIR/old-install/tessora|Permission denied"
  "no-home|x|usr|$no_home|neither XDG_DATA_HOME nor HOME is set, so there is no folder for the game's files|"
  "not-installed|x|partial|HOME=$E2E_DIR|the game is not installed completely ($partial/libexec/tessora/tessora, $partial/share/games/tessora/gamegfx.dat): reinstall it|"
  "no-display|-|usr|$home XDG_DATA_HOME=$E2E_DIR/read-only|cannot create the folder for the game's files, $E2E_DIR/read-only/tessora|Permission denied"
  "display-not-answering|dead|usr|$home XDG_DATA_HOME=$E2E_DIR/plain-file/data|cannot create the folder for the game's files, $E2E_DIR/plain-file/data/tessora|Not a directory"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name display which variables first reason <<<"$entry"
  e2e_check "$name: $variables; display ${display/x/$DISPLAY}"
  read -r -a environment <<<"$variables"
  case $display in
    x) environment+=(DISPLAY="$DISPLAY" XENVIRONMENT="$wide_fonts") ;;
    dead) environment+=(DISPLAY=":$dead") ;;
  esac
  start_launcher "$E2E_DIR/$which/games/tessora" "${environment[@]}"

  if [[ $display == x ]]; then
    wait_window 15
    # The window is up once the launcher has written its stderr.
    check_stderr "$name" "$first" "$reason"
    shot=$E2E_SHOTS/$name-window.png
    window_picture "$win" "$shot"
    sleep 0.5 # a time of the rule: half a second with the message shown, in which the launcher must not end
    e2e_game_running || e2e_fail "$name: the launcher ended while its message was still shown"
    width=$(identify -format %w "$shot")
    ((width < widest)) || e2e_fail "$name: the window is as wide as xmessage makes them ($widest pixels): its lines are cut off"
    e2e_ok "window $win, '$(xwininfo -id "$win" | awk '/geometry/ { print $2 }')', narrower than $widest pixels; the launcher waits for OK"

    # OK is the default button: Return in the window presses it.
    xdotool windowfocus --sync "$win"
    xdotool key Return
    wait_ended 10
    ((status == 1)) || e2e_fail "$name: exit status $status after OK, expected 1"
    wait_no_window 2
    e2e_ok "Return pressed OK: the window closed and the launcher exited with status 1"

    # The window's text is the message on stderr, without the program's name before
    # it, folded at 60 columns.
    sed '1s/^tessora: //' "$E2E_DIR/game.err" | fold -s -w 60 >"$E2E_DIR/$name-text"
    reference_picture "$E2E_DIR/$name-text" "$E2E_SHOTS/$name-reference.png"
    differing=$(compare -metric AE "$shot" "$E2E_SHOTS/$name-reference.png" null: 2>&1) || true
    [[ $differing == 0 ]] ||
      e2e_fail "$name: the window ($shot) differs from xmessage's window of the message ($E2E_SHOTS/$name-reference.png) in $differing pixels"
    e2e_ok "the window shows the message"
  else
    wait_ended 10
    ((status == 1)) || e2e_fail "$name: exit status $status, expected 1"
    check_stderr "$name" "$first" "$reason"
    e2e_ok "exit status 1 at once; the message on stderr only"
  fi
done

e2e_check "the read-only data folder was left as it was"
cmp -s "$E2E_DIR/old-install/tessora/gamegfx.dat" "$E2E_DIR/old-gamegfx.dat" || e2e_fail "its gamegfx.dat changed"
left=$(find "$E2E_DIR/old-install/tessora" "$E2E_DIR/read-only" "$long_path" -mindepth 1 ! -path "$E2E_DIR/old-install/tessora/gamegfx.dat")
[[ -z $left ]] || e2e_fail "files were left behind: $left"
e2e_ok "its gamegfx.dat is the older one; nothing was added"

# ------------------------------------------------------------------ a folder that works

e2e_check "a writable XDG_DATA_HOME: no message, the launcher becomes the game in its data folder"
mkdir "$E2E_DIR/data-home"
e2e_give_to_player "$E2E_DIR/data-home"
start_launcher "$prefix/games/tessora" "$home" XDG_DATA_HOME="$E2E_DIR/data-home" DISPLAY="$DISPLAY"
# Whether the launcher's process runs the game now; fails once it has ended.
became_game() {
  e2e_game_running || e2e_fail "the launcher ended with status $(cat "$E2E_DIR/game.status"): $(cat "$E2E_DIR/game.err")"
  [[ $(readlink "/proc/$E2E_GAME_PID/exe" 2>/dev/null) == "$prefix/libexec/tessora/tessora" ]]
}
e2e_wait_for 15 "process $E2E_GAME_PID to become the game" became_game
[[ $(readlink "/proc/$E2E_GAME_PID/cwd") == "$E2E_DIR/data-home/tessora" ]] ||
  e2e_fail "the game runs in $(readlink "/proc/$E2E_GAME_PID/cwd"), not in $E2E_DIR/data-home/tessora"
cmp -s "$E2E_DIR/data-home/tessora/gamegfx.dat" "$E2E_DAT" || e2e_fail "the data folder lacks the installed gamegfx.dat"
[[ -z $(message_window) ]] || e2e_fail "a message window came up"
kill -KILL "$E2E_GAME_PID"
wait_ended 10
e2e_ok "the game ran in $E2E_DIR/data-home/tessora with gamegfx.dat copied there, and no message"
