# The steps of scripts/test-fresh --buildd, read by it once the fresh root of the buildd
# variant has its apt sources and its mounts (in_root, say, die, $root, $repo, $parent,
# $log_dir and $roots are test-fresh's). Sets $status: 0 when the package built, with its
# unit tests, from nothing but build-essential and its Build-Depends, and autopkgtest
# passed it.

builder_run() {
    env -i HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash \
        PATH=/usr/local/bin:/usr/bin:/bin TERM="${TERM:-dumb}" \
        /usr/sbin/chroot "$root" setpriv --reuid="$user" --regid="$user" --init-groups \
        /bin/sh -c 'cd "$0" && exec "$@"' "$@" </dev/null
}

# The upstream tarball of HEAD and HEAD's debian/, made on the machine, handed to the
# builder: only what a source package holds goes in.
t=$SECONDS
pkg=$(mktemp -d "$parent/tessora-source.XXXXXX")
roots+=("$pkg")
tarball=$("$repo/scripts/release" "$pkg") || die "scripts/release failed"
name=$(basename "$tarball" .tar.gz)      # tessora-VERSION
upstream=${name#tessora-}
version=$(git -C "$repo" show HEAD:debian/changelog | dpkg-parsechangelog -l - -S Version)
in_root useradd --create-home --shell /bin/bash "$user" >>"$log_dir/setup.log" 2>&1 ||
    { tail -n 30 "$log_dir/setup.log"; die "useradd $user failed"; }
cp "$tarball" "$root$home/tessora_$upstream.orig.tar.gz"
tar -C "$root$home" -xzf "$tarball"
git -C "$repo" archive --format=tar HEAD debian | tar -C "$root$home/$name" -xf -
in_root chown -R "$user:$user" "$home"
rm -rf "$pkg"

say "apt-get build-dep of the source package $version, in a buildd root as $user"
builder_run "$home" dpkg-source -b "$name" >>"$log_dir/setup.log" 2>&1 ||
    { tail -n 30 "$log_dir/setup.log"; die "dpkg-source -b failed"; }
in_root apt-get update -q >>"$log_dir/setup.log" 2>&1 &&
    in_root apt-get build-dep -y -q "$home/tessora_${version#*:}.dsc" >"$log_dir/build-dep.log" 2>&1 ||
    { tail -n 30 "$log_dir/build-dep.log"; die "apt-get build-dep failed"; }
say "source package and build-dep in $((SECONDS - t)) s ($(grep -c '^Setting up ' "$log_dir/build-dep.log") packages installed)"

say "dpkg-buildpackage -us -uc -b as $user, with the unit tests"
t=$SECONDS
status=0
builder_run "$home/$name" env DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b \
    >"$log_dir/build.log" 2>&1 || status=$?
build_seconds=$((SECONDS - t))
tests_line=$(grep -E '^[0-9]+% tests passed' "$log_dir/build.log" || echo "no unit tests ran")
if [ "$status" -ne 0 ]; then
    tail -n 40 "$log_dir/build.log"
    say "FAILED: dpkg-buildpackage ended with status $status after $build_seconds s"
    return 0 2>/dev/null || exit "$status"
fi
say "dpkg-buildpackage: built in $build_seconds s; dh_auto_test: $tests_line"
case $tests_line in
    "100% tests passed"*) ;;
    *) say "FAILED: the build did not pass every unit test: $tests_line"; status=1; return 0 2>/dev/null || exit 1;;
esac

say "autopkgtest (null backend, in the root) against the built package"
t=$SECONDS
deb=$(cd "$root$home" && ls tessora_*.deb)
in_root apt-get install -y -q --no-install-recommends autopkgtest >>"$log_dir/setup.log" 2>&1 ||
    { tail -n 30 "$log_dir/setup.log"; die "installing autopkgtest failed"; }
in_root /bin/sh -c 'cd "$0" && exec autopkgtest "$1" "$2" -- null' "$home" "$home/$deb" "$home/$name" \
    >"$log_dir/autopkgtest.log" 2>&1 </dev/null || status=$?
# Its summary: a line per test after "@@@@ summary", its name and its result.
summary=$(awk 'summary && /^[^ ]+ +(PASS|FAIL|SKIP|FLAKY|ERROR|BROKEN)/ { print } /@@@@ summary/ { summary = 1 }' \
    "$log_dir/autopkgtest.log")
sed 's/^/    autopkgtest: /' <<<"$summary"
if [ "$status" -ne 0 ]; then
    tail -n 40 "$log_dir/autopkgtest.log"
    say "FAILED: autopkgtest ended with status $status"
else
    say "autopkgtest passed in $((SECONDS - t)) s"
fi
# The totals of the package's tests, as a runner closes.
echo "autopkgtest: $(grep -c ' PASS' <<<"$summary" || true) passed, $(grep -vc ' PASS' <<<"$summary" || true) failed"
