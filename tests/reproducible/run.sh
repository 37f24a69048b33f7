#!/usr/bin/env bash
# Two builds of one commit give byte-identical artefacts: gamegfx.dat, the Debian package
# and the Windows zip. The first build is the test command's own (build/ and
# build-windows/); this makes a second one in other folders (build-again/ and
# build-windows-again/), some time later, so that a build path or a time stamp that got
# into an artefact shows as a difference. Fails on the first artefact that differs and
# says which of its parts do.
#
#   tests/reproducible/run.sh        (after scripts/test's builds, or the same by hand)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
first=$root/build
second=$root/build-again
first_windows=$root/build-windows
second_windows=$root/build-windows-again
jobs=$(nproc)

[ -f "$first/gamegfx.dat" ] || { echo "reproducible: build $first first" >&2; exit 1; }
[ -f "$first_windows/tessora-win64.zip" ] || { echo "reproducible: run scripts/build-windows first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# same WHAT FILE1 FILE2 UNPACK: cmp; on a difference, unpacks both with UNPACK (a function
# taking FILE and FOLDER) and names the parts that differ.
same() {
    local what=$1 a=$2 b=$3 unpack=$4
    if cmp -s "$a" "$b"; then
        echo "ok   $what: identical ($(stat -c %s "$a") bytes, sha256 $(sha256sum <"$a" | cut -c1-16))"
        return 0
    fi
    echo "FAIL $what differs between two builds: $a and $b"
    cmp "$a" "$b" || true
    if [ "$unpack" != - ]; then
        mkdir -p "$work/$what/1" "$work/$what/2"
        "$unpack" "$a" "$work/$what/1"
        "$unpack" "$b" "$work/$what/2"
        diff -r -q "$work/$what/1" "$work/$what/2" | sed 's/^/     /' || true
    fi
    failures=$((failures + 1))
}

unpack_deb() {
    dpkg-deb -R "$1" "$2"
    dpkg-deb -c "$1" >"$2/listing"
    dpkg-deb -I "$1" >"$2/info"
}
unpack_zip() {
    unzip -q -d "$2/files" "$1"
    zipinfo -l "$1" >"$2/listing"
}

echo "== second native build in $second"
cmake -S "$root" -B "$second" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSORA_TESTS=OFF -DTESSORA_BENCH=OFF >/dev/null
cmake --build "$second" --parallel "$jobs" >"$work/build.log" || { tail -n 30 "$work/build.log"; exit 1; }
same gamegfx.dat "$first/gamegfx.dat" "$second/gamegfx.dat" -

echo "== the Debian package from both builds"
for b in "$first" "$second"; do
    (cd "$b" && cpack -G DEB -B "$work/deb-$(basename "$b")") >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; exit 1; }
done
deb1=$(find "$work/deb-$(basename "$first")" -maxdepth 1 -name '*.deb')
deb2=$(find "$work/deb-$(basename "$second")" -maxdepth 1 -name '*.deb')
same deb "$deb1" "$deb2" unpack_deb

echo "== second Windows build in $second_windows"
TESSORA_HOST_ASSETS_DIR=$second TESSORA_WINDOWS_BUILD=$second_windows "$root/scripts/build-windows" >"$work/windows.log" 2>&1 ||
    { tail -n 30 "$work/windows.log"; exit 1; }
same tessora.exe "$first_windows/cross/tessora.exe" "$second_windows/cross/tessora.exe" -
same zip "$first_windows/tessora-win64.zip" "$second_windows/tessora-win64.zip" unpack_zip

if [ "$failures" -gt 0 ]; then
    echo "reproducible: $failures of 4 artefacts differ between two builds of one commit"
    exit 1
fi
echo "reproducible: all 4 artefacts identical in two builds"
