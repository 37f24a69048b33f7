#!/usr/bin/env bash
# The order of the system calls of one real save of highs.dat, as strace sees them: the
# temporary file is created exclusively, written, synced to the disk, and only then
# renamed over highs.dat; after the rename the folder is synced. A power cut at any
# moment then leaves the old table or the new one, never an empty file. A rewrite in
# place (a folder that takes no new file) syncs the file after its last write.
#
# Usage: save_order_test.sh UNIT_TESTS_BINARY
set -euo pipefail
unit_tests=$(readlink -f "$1")
command -v strace >/dev/null || { echo "save_order_test: strace is missing (scripts/deps installs it)" >&2; exit 1; }
# Where no process may trace another (a container without ptrace), the order cannot be
# seen: skipped (status 77, ctest's SKIP_RETURN_CODE), with strace's reason.
if ! reason=$(strace -qq -o /dev/null true 2>&1); then
  echo "save_order_test: SKIPPED: strace cannot trace a program here: $reason" >&2
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tessora-save-order.XXXXXX")
trap 'rm -rf "$work"' EXIT

# trace TEST LOG: runs one test that saves through the real file steps, in a folder of
# its own, under strace. (The leak checker of a sanitizer build cannot work under strace.)
trace() {
  (cd "$work" && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -y -o "$2" -e trace=%file,write,fsync,fdatasync,close,rename,renameat,renameat2 \
    "$unit_tests" --gtest_filter="$1" >"$work/test.out" 2>&1) || {
    cat "$work/test.out"
    echo "save_order_test: the save itself failed ($1)" >&2
    exit 1
  }
  grep -q '^\[  PASSED  \] 1 test' "$work/test.out" || { cat "$work/test.out"; echo "save_order_test: no test $1 ran" >&2; exit 1; }
}
log=$work/strace.log
trace HighScoreDirTest.ReplaceFileLinesReplacesAnExistingFile "$log"

fail() {
  echo "save_order_test: FAIL: $*" >&2
  echo "--- the calls of the save:" >&2
  grep -nE 'highs\.dat|fsync|fdatasync|rename' "$log" | grep -vE '\.so|gtest' >&2 || true
  exit 1
}

# line_of REGEX [AFTER]: the number of the first line of the log that matches (grep's
# extended expressions), after line AFTER; last_line_of REGEX: of the last one, or 0.
line_of() { { grep -nE "$1" "$log" || true; } | awk -F: -v after="${2:-0}" '$1 > after { print $1; exit }'; }
last_line_of() { { grep -nE "$1" "$log" || true; } | awk -F: '{ n = $1 } END { print n + 0 }'; }

tmp='highs\.dat\.[0-9a-f]{16}\.tmp'
created=$(line_of "openat\\(.*\"[^\"]*$tmp\", O_WRONLY\\|O_CREAT\\|O_EXCL\\|O_NOFOLLOW")
[[ -n $created ]] || fail "no temporary file created with O_CREAT|O_EXCL|O_NOFOLLOW"
# Its path as strace annotates the descriptor, e.g. 3</tmp/x/highs.dat.0123456789abcdef.tmp>.
tmp_path=$(sed -n "${created}p" "$log" | grep -oE "= [0-9]+<[^>]*>" | sed -E 's/^= [0-9]+<(.*)>$/\1/')
folder=$(dirname "$tmp_path")
esc() { printf '%s' "$1" | sed 's/[].[*^$()+?{}|\\]/\\&/g'; }

written=$(last_line_of "write\\([0-9]+<$(esc "$tmp_path")>")
synced=$(line_of "f(data)?sync\\([0-9]+<$(esc "$tmp_path")>\\) = 0" "$created")
renamed=$(line_of "rename[a-z0-9]*\\(.*$tmp\", .*highs\\.dat\"(, [^)]*)?\\) = 0" "$created")
folder_synced=$(line_of "fsync\\([0-9]+<$(esc "$folder")>\\) = 0" "${renamed:-0}")

[[ $written -gt $created ]] || fail "nothing written to the temporary file $tmp_path"
[[ -n $synced ]] || fail "the temporary file is never synced (fsync or fdatasync)"
[[ -n $renamed ]] || fail "the temporary file is never renamed over highs.dat"
((written < synced)) || fail "the last write (line $written) comes after the sync (line $synced)"
((synced < renamed)) || fail "the rename (line $renamed) comes before the sync of the data (line $synced)"
[[ -n $folder_synced ]] || fail "the folder $folder is not synced after the rename (line $renamed)"

echo "save_order_test: created at line $created, last write $written, data synced $synced, renamed $renamed, folder synced $folder_synced"

# The rewrite in place: highs.dat itself opened for writing, never created or renamed,
# and synced after its last write, before it is closed.
log=$work/in-place.log
trace HighScoreDirTest.ARewriteInPlaceKeepsTheFileAndEndsWhereTheNewTextEnds "$log"
opened=$(line_of 'openat\(.*"highs\.dat", O_WRONLY[|A-Z_]*\) = [0-9]+<')
[[ -n $opened ]] || fail "highs.dat is never opened for writing in place"
sed -n "${opened}p" "$log" | grep -q O_CREAT && fail "the rewrite in place creates the file"
path=$(sed -n "${opened}p" "$log" | grep -oE "= [0-9]+<[^>]*>" | sed -E 's/^= [0-9]+<(.*)>$/\1/')
written=$(last_line_of "write\\([0-9]+<$(esc "$path")>")
synced=$(last_line_of "f(data)?sync\\([0-9]+<$(esc "$path")>\\) = 0")
closed=$(line_of "close\\([0-9]+<$(esc "$path")>\\)" "$opened")
[[ $written -gt $opened ]] || fail "nothing written in place to $path"
[[ $synced -gt $written ]] || fail "the rewrite in place is not synced after its last write (line $written)"
[[ -n $closed && $closed -gt $synced ]] || fail "the file is closed (line ${closed:-none}) before the sync (line $synced)"
[[ $(last_line_of 'rename[a-z0-9]*\(') -eq 0 ]] || fail "the rewrite in place renames a file"
echo "save_order_test: in place: opened at line $opened, last write $written, synced $synced, closed $closed"
