#!/usr/bin/env bash
# Two builds of one commit give byte-identical artefacts: gamegfx.dat, the Debian package
# (and its -dbgsym), the Windows zip and installer. The first build is the test command's
# own (build/, build/deb/ from the package test, build-windows/); this makes a second one, some
# time later, as another builder would: under umask 002, in a deeper path
# (build-again/.../), in another time zone and with another locale, and the package as
# root in a user namespace of its own (unshare -r, where only root is mapped and the
# scores-file tests skip), where the kernel lets this user make one. A build path, a time
# stamp, a file mode, a zone or a locale that got into an artefact shows as a difference.
# Fails when an artefact differs and says which of its parts do.
#
#   tests/reproducible/run.sh        (after scripts/test's builds, or the same by hand;
#                                     the first .deb is built here when it is missing)
#
# TESSORA_JOBS sets the parallel jobs (default: the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
first=$root/build
first_deb=$root/build/deb
first_windows=$root/build-windows
second=$root/build-again/a/deeper/path/for/the/second/build
jobs=${TESSORA_JOBS:-$(nproc)}
export TESSORA_JOBS=$jobs

[ -f "$first/gamegfx.dat" ] || { echo "reproducible: build $first first" >&2; exit 1; }
[ -f "$first_windows/tessora-win64.zip" ] && ls "$first_windows"/tessora-*-setup.exe >/dev/null 2>&1 ||
    { echo "reproducible: run scripts/build-windows first" >&2; exit 1; }
if ! ls "$first_deb"/tessora_*.deb >/dev/null 2>&1; then
    echo "== the first Debian package, in $first_deb"
    "$root/scripts/build-deb" "$first_deb"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
compared=0

# same WHAT FILE1 FILE2 UNPACK: cmp; on a difference, unpacks both with UNPACK (a function
# taking FILE and FOLDER) and names the parts that differ.
same() {
    local what=$1 a=$2 b=$3 unpack=$4
    compared=$((compared + 1))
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
        diff "$work/$what/1/listing" "$work/$what/2/listing" | sed 's/^/     /' || true
    fi
    failures=$((failures + 1))
}

unpack_deb() {
    dpkg-deb -R "$1" "$2/files"
    dpkg-deb -c "$1" >"$2/listing"
    dpkg-deb -I "$1" >"$2/info"
}
unpack_tarball() {
    mkdir -p "$2/files"
    tar -C "$2/files" -xzf "$1"
    tar --numeric-owner --full-time -tvzf "$1" >"$2/listing"
}
unpack_zip() {
    unzip -q -d "$2/files" "$1"
    zipinfo -l "$1" >"$2/listing"
}

# The second builder: another umask, zone and locale than the first (a POSIX zone
# string needs no time zone data).
first_locale=${LC_ALL:-${LANG:-POSIX}}
case $first_locale in
    C.UTF-8 | C.utf8) second_locale=POSIX ;;
    *) second_locale=C.UTF-8 ;;
esac
second_tz='<+14>-14'
# The package as root in a user namespace, as reprotest's second build does it. A
# chroot may not make one (the kernel refuses CLONE_NEWUSER there), nor a kernel that
# turned them off.
if unshare -r --uts true 2>/dev/null; then
    as_namespace_root=(unshare -r --uts)
    namespace_note="the package built as root in a user namespace (unshare -r --uts)"
else
    as_namespace_root=()
    namespace_note="the package built as $(id -un): this kernel or root lets this user make no user namespace (unshare -r)"
fi
echo "== the second build, in $second"
echo "   umask 002 (first: $(umask)), TZ=$second_tz (first: ${TZ:-unset}), LANG=$second_locale (first: $first_locale)"
echo "   $namespace_note"
rm -rf "$root/build-again"
mkdir -p "$second"
status=0
(
    umask 002
    export TZ=$second_tz LANG=$second_locale LC_ALL=$second_locale
    cmake -S "$root" -B "$second/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSORA_TESTS=OFF -DTESSORA_BENCH=OFF
    cmake --build "$second/native" --parallel "$jobs"
    "${as_namespace_root[@]}" "$root/scripts/build-deb" "$second/deb"
    TESSORA_HOST_ASSETS_DIR=$second/native TESSORA_WINDOWS_BUILD=$second/windows "$root/scripts/build-windows"
) >"$work/second.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -n 40 "$work/second.log"
    echo "reproducible: the second build failed" >&2
    exit 1
fi

same gamegfx.dat "$first/gamegfx.dat" "$second/native/gamegfx.dat" -
for deb in "$first_deb"/*.deb "$first_deb"/*.orig.tar.gz; do
    name=$(basename "$deb")
    [ -f "$second/deb/$name" ] || { echo "FAIL the second build made no $name: $(ls "$second/deb")"; failures=$((failures + 1)); continue; }
    case $name in
        *.deb) same "$name" "$deb" "$second/deb/$name" unpack_deb ;;
        *) same "$name" "$deb" "$second/deb/$name" unpack_tarball ;;
    esac
done
same tessora.exe "$first_windows/cross/tessora.exe" "$second/windows/cross/tessora.exe" -
same tessora-win64.zip "$first_windows/tessora-win64.zip" "$second/windows/tessora-win64.zip" unpack_zip
# makensis stores no time in the installer (its script turns SetDateSave off; the stubs
# carry the fixed times of Debian's build of NSIS).
for setup in "$first_windows"/tessora-*-setup.exe; do
    name=$(basename "$setup")
    [ -f "$second/windows/$name" ] || { echo "FAIL the second build made no $name"; failures=$((failures + 1)); continue; }
    same "$name" "$setup" "$second/windows/$name" -
done

if [ "$failures" -gt 0 ]; then
    echo "reproducible: $failures of $compared artefacts differ between two builds of one commit"
    exit 1
fi
rm -rf "$root/build-again"
echo "reproducible: all $compared artefacts identical in two builds"
