#!/usr/bin/env bash
# The real program started on damaged datafiles: truncated at many lengths, bytes
# flipped, empty, another file renamed, too few objects, an object of the wrong kind.
# Each time it must show a clear message, tear down and exit with status 0, without a
# crash or a hang. Also: no display at all, and command-line arguments that change
# nothing.
#   bad_datafile_test.sh TESSORA_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
# Each case below looks at the exit status itself and the table goes on after a failure.
set +e
trap - ERR
game=$E2E_BIN
good=$E2E_DAT
sources=$(dirname "$good")/assets/gamegfx   # the generator's files, packed by dat
work=$E2E_DIR

# allegro_message shows its text with xmessage on X11: a stand-in records the text and
# answers OK, so no window waits for a click.
mkdir -p "$work/bin"
cat > "$work/bin/xmessage" <<'XM'
#!/bin/sh
for last; do :; done
printf '%s\n' "$last" >> "$XMESSAGE_LOG"
exit 101
XM
chmod +x "$work/bin/xmessage"

passed=0
failed=0
wrapper=()   # a command the game runs under (strace, for the count of probes)

# run NAME EXPECTED-TEXT [ARGS...]: starts the game in a fresh folder holding
# $work/case.dat as gamegfx.dat (when it exists) and checks the outcome.
run() {
  local name=$1 expected=$2
  shift 2
  local dir="$work/run-$name"
  rm -rf "$dir" && mkdir -p "$dir"
  [ -e "$work/case.dat" ] && cp "$work/case.dat" "$dir/gamegfx.dat"
  local status
  (cd "$dir" && XMESSAGE_LOG="$dir/message" PATH="$work/bin:$PATH" \
     timeout 30 "${wrapper[@]}" "$game" "$@" >"$dir/output" 2>&1)
  status=$?
  local message
  message=$(tr '\n' ' ' < "$dir/message" 2>/dev/null)
  if [ "$status" -ne 0 ]; then
    echo "FAIL $name: exit status $status (124: a hang; 134 or 139: a crash)"
    failed=$((failed + 1))
  elif ! grep -q -F "$expected" "$dir/message" 2>/dev/null; then
    echo "FAIL $name: message \"$message\" lacks \"$expected\""
    failed=$((failed + 1))
  else
    echo "ok   $name: $message"
    passed=$((passed + 1))
  fi
  rm -f "$work/case.dat"
}

headline="Could not find the file gamegfx.dat!"
size=$(stat -c %s "$good")

run missing "There is no gamegfx.dat in the working directory."

: > "$work/case.dat"
run empty "$headline"

for length in 1 4 8 12 16 64 500 4096 20000 100000 300000 600000 $((size / 2)) $((size - 4096)) \
              $((size - 600)) $((size - 17)) $((size - 16)) $((size - 1)); do
  head -c "$length" "$good" > "$work/case.dat"
  run "truncated-$length" "$headline"
done

for offset in 0 3 5 9 40 200 1000 5000 60000 250000 500000 $((size - 700)) $((size - 20)) $((size - 3)); do
  cp "$good" "$work/case.dat"
  byte=$(od -An -tu1 -j "$offset" -N1 "$good" | tr -d ' ')
  printf "$(printf '\\%03o' $(( (byte ^ 0x5a) & 255 )))" |
    dd of="$work/case.dat" bs=1 seek="$offset" conv=notrunc status=none
  run "flipped-at-$offset" "$headline"
done

cp "$game" "$work/case.dat"
run "program-renamed" "$headline"
cp "$sources/background.bmp" "$work/case.dat"
run "picture-renamed" "$headline"
printf 'ANN\n100\n' > "$work/case.dat"
run "text-renamed" "$headline"

# Datafiles packed with the library's own tool from the generator's files.
# pack TYPE FILE... [-- TYPE FILE...]: the files in this order; a file may come twice
# (each copy gets a name of its own, since dat replaces an object of the same name).
pack() {
  rm -rf "$work/case.dat" "$work/pack" && mkdir -p "$work/pack"
  local type= count=0
  while [ $# -gt 0 ]; do
    type=$1; shift
    local files=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
      count=$((count + 1))
      cp "$sources/$1" "$work/pack/$(printf %02d $count)-$1"
      files+=("$work/pack/$(printf %02d $count)-$1")
      shift
    done
    [ $# -gt 0 ] && shift
    dat -n0 -s1 "$work/case.dat" -t "$type" -a "${files[@]}" >/dev/null
  done
}
# The build's table of the objects, as gamegfx.h gives it: "NAME TYPE FILE" for each in
# index order (the object BACKGROUND_BMP, a BMP, is the generator's background.bmp).
mapfile -t objects < <(awk '$1 == "#define" && NF >= 6 {
  name = substr($2, 9); file = tolower(name); n = match(file, /_[^_]*$/)
  print name, $5, substr(file, 1, n - 1) "." substr(file, n + 1) }' "$E2E_GAMEGFX_H")
# pack_table [NAME=TYPE:FILE]... [--first N]: packs the table's objects in its order, the
# object NAME as the generator's FILE of kind TYPE instead; only the first N if asked.
pack_table() {
  local -A instead=()
  local first=${#objects[@]}
  while [ $# -gt 0 ]; do
    case $1 in
      --first) first=$2; shift 2 ;;
      *) instead[${1%%=*}]=${1#*=}; shift ;;
    esac
  done
  local args=() last="" i name type file
  for ((i = 0; i < first; i++)); do
    read -r name type file <<<"${objects[$i]}"
    if [ -n "${instead[$name]:-}" ]; then type=${instead[$name]%%:*}; file=${instead[$name]#*:}; fi
    if [ "$type" != "$last" ]; then
      [ -n "$last" ] && args+=(--)
      args+=("$type")
      last=$type
    fi
    args+=("$file")
  done
  pack "${args[@]}"
}
index() { e2e_object_index "$1"; }
count=${#objects[@]}
pack_table --first 7
run "seven-objects" "It holds 7 objects; the game needs $count."
pack_table TITLE_FONT_BMP=BMP:settled.bmp
run "bitmap-for-the-font" "Object $(index TITLE_FONT_BMP) (the title font) should be a font but is a bitmap."
pack_table MUSIC_WAV=BMP:block1.bmp
run "bitmap-for-the-music" "Object $(index MUSIC_WAV) (the music) should be a sample but is a bitmap."
pack_table BLOCK1_BMP=BMP:background.bmp
run "background-for-a-block" "Object $(index BLOCK1_BMP) (the block sprite) is 640x480 pixels; it should be 20x20."
pack_table
run "unsealed-copy-of-a-sealed-file" "it has been cut short"

# The probe: the game loads an unchecked file first in a process of its own (itself,
# started again), and a file whose seal holds is not probed. strace counts the starts.
# probes NAME EXPECTED-TEXT COUNT: the case as run does it, and COUNT probe processes.
probes() {
  local name=$1 expected=$2 count=$3 trace="$work/probes-$1.trace"
  local before=$failed
  # The leak checker of a sanitizer build cannot work under strace.
  wrapper=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -e trace=execve -o "$trace")
  run "$name" "$expected"
  wrapper=()
  [ "$failed" -eq "$before" ] || return 0
  local started
  started=$(grep -c 'execve("/proc/self/exe"' "$trace")
  if [ "$started" -ne "$count" ]; then
    echo "FAIL $name: $started probe processes started, not $count"
    passed=$((passed - 1))
    failed=$((failed + 1))
  else
    echo "ok   $name: $started probe processes"
  fi
}
if ! reason=$(strace -qq -o /dev/null true 2>&1); then
  echo "skip probes: strace cannot trace a program here: $reason"
else
  # Too few objects, in a file with a seal and in one without: the same message.
  pack_table --first 7
  "$(dirname "$good")/assets/make_gamegfx" seal "$work/case.dat"
  probes "sealed-file-unprobed" "It holds 7 objects; the game needs $count." 0
  pack_table --first 7
  probes "unsealed-file-probed" "It holds 7 objects; the game needs $count." 1
  # A file cut where the library's loader crashes: caught by the probe.
  head -c 5000 "$good" > "$work/case.dat"
  probes "crash-caught-by-the-probe" "its objects cannot be read" 1
fi

# Command-line arguments change nothing: the same message with or without them.
run "arguments" "There is no gamegfx.dat in the working directory." -window --help gamegfx.dat 640 480

# Without any display the library cannot start: a message, and still status 0.
dir="$work/run-no-display"
mkdir -p "$dir" && cp "$good" "$dir/gamegfx.dat"
(cd "$dir" && env -u DISPLAY timeout 30 "$game" >"$dir/output" 2>&1)
status=$?
if [ "$status" -eq 0 ] && grep -q "Could not start the game library!" "$dir/output"; then
  echo "ok   no-display: $(tr '\n' ' ' < "$dir/output" | grep -o 'Could not start.*')"
  passed=$((passed + 1))
else
  echo "FAIL no-display: status $status, output: $(tail -3 "$dir/output")"
  failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
