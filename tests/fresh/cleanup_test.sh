#!/usr/bin/env bash
# The cleanup of scripts/test-fresh, for real. The script runs a command in a fresh root
# that keeps the root busy the way a test run does and worse: a daemon in a session of
# its own with the root's /dev/null open, a process whose working folder is the root's
# /proc, and a mount of its own inside the root's /dev/shm (which is the machine's
# /dev/shm, bound in); first it checks that an unprivileged user can use the root at
# all, as on a real machine. Each case ends the run in another way:
#   term  SIGTERM to the script while the command runs
#   int   SIGINT to the script's whole process group, as Ctrl-C in a terminal sends it
#   fail  the command fails with status 3
#   pass  the command succeeds
# and then checks: the exit status; no mount left below the root in
# /proc/self/mountinfo; the root folder gone; no process left in it; the machine's own
# mounts and the entries of its /dev as before; a file in the machine's /dev/shm still
# there (an rm that crossed into the bound /dev would take it); for a failed run, the
# kept log whose place the script printed.
#
#   tests/fresh/cleanup_test.sh        (as root; bootstraps the cached base if needed)
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "cleanup_test: needs root" >&2; exit 1; }

work=$(mktemp -d /var/tmp/tessora-cleanup-test.XXXXXX)
tag=tessora-cleanup-test-$$
sentinel=/dev/shm/$tag-sentinel
run_pid=""
failures=0
keep=0

finish() {
    local status=$?
    set +e
    if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
        kill -TERM "$run_pid"
        wait "$run_pid"
    fi
    rm -f "$sentinel"
    rmdir "/dev/shm/$tag-mnt" 2>/dev/null
    if grep -qF " $work" /proc/self/mountinfo; then
        echo "cleanup_test: mounts are left below $work; it stays:" >&2
        grep -F " $work" /proc/self/mountinfo >&2
    elif [ "$keep" -eq 1 ]; then
        echo "cleanup_test: the outputs of the runs are kept in $work" >&2
    else
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }
ok() { echo "ok   [$case]: $*"; }

# The machine's view: its mount points outside the test's folder, and its /dev.
machine_mounts() { awk -v w="$work" 'index($5, w) != 1 { print $5, $9, $10 }' /proc/self/mountinfo | sort; }
machine_dev() { find /dev -mindepth 1 -maxdepth 1 -exec stat -c '%n %F %a %u %g %t:%T' {} + | sort; }
mounts_below() { grep -F " $work/" /proc/self/mountinfo || true; }

# What runs in the root: the busy-making processes and mount, a sign that all is in
# place, then the way the case ends.
inner() {
    cat <<EOF
set -e
setpriv --reuid=nobody --regid=nogroup --clear-groups /bin/true
mkdir -p /dev/shm/$tag-mnt
mount -t tmpfs tessora-cleanup-test /dev/shm/$tag-mnt
setsid sleep 1000 </dev/null >/dev/null 2>&1 &
(cd /proc && exec sleep 1000) &
touch /tmp/ready
case $1 in fail) exit 3;; pass) exit 0;; *) sleep 1000;; esac
EOF
}

echo "sentinel" >"$sentinel"
mounts_before=$(machine_mounts)
dev_before=$(machine_dev)

# case, signal (or none), expected exit status
cases=(
    "term TERM 143"
    "int INT 130"
    "fail - 3"
    "pass - 0"
)
for entry in "${cases[@]}"; do
    read -r case signal expected <<<"$entry"
    out=$work/$case.out
    parent=$work/$case
    mkdir "$parent"
    echo "== case $case"
    echo "   mountinfo lines below $parent before: $(mounts_below | grep -cF "$parent/" || true)"
    # A group of its own, and SIGINT not ignored, as a command started from a terminal.
    TESSORA_FRESH_DIR=$parent env --default-signal=INT setsid "$repo/scripts/test-fresh" --user root \
        sh -c "$(inner "$case")" >"$out" 2>&1 &
    run_pid=$!

    root=""
    if [ "$signal" != - ]; then
        # The known point: the command inside has set everything up.
        for _ in $(seq 1200); do
            root=$(find "$parent" -mindepth 1 -maxdepth 1 -name 'tessora-fresh.*' 2>/dev/null | head -n 1)
            [ -n "$root" ] && [ -e "$root/tmp/ready" ] && break
            kill -0 "$run_pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -z "$root" ] || [ ! -e "$root/tmp/ready" ]; then
            fail "the command in the root never got ready; output: $(tail -n 5 "$out")"
            wait "$run_pid" || true
            run_pid=""
            continue
        fi
        during=$(mounts_below)
        echo "   mountinfo during the run (grep -c ' $root'): $(grep -cF " $root" /proc/self/mountinfo)"
        grep -F " $root" /proc/self/mountinfo | sed 's/^/     /'
        for m in proc sys dev "dev/shm/$tag-mnt"; do
            grep -qF " $root/$m " <<<"$during" || fail "$root/$m is not mounted during the run"
        done
        grep -qF " /dev/shm/$tag-mnt " /proc/self/mountinfo &&
            fail "the mount made inside the root's /dev/shm shows on the machine's /dev/shm"
        if [ "$signal" = INT ]; then kill -INT -- "-$run_pid"; else kill -TERM "$run_pid"; fi
        echo "   sent SIG$signal"
        for _ in $(seq 1200); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
        if kill -0 "$run_pid" 2>/dev/null; then
            fail "still running 120 s after SIG$signal; stopping it with SIGTERM"
            kill -TERM "$run_pid"
        fi
    fi

    status=0
    wait "$run_pid" || status=$?
    run_pid=""
    if [ "$status" -eq "$expected" ]; then ok "exit status $status"; else fail "exit status $status, expected $expected; output: $(tail -n 15 "$out")"; fi

    after=$(mounts_below)
    echo "   mountinfo lines below $parent after: $(grep -cF "$parent/" <<<"$after" || true)"
    [ -z "$after" ] && ok "no mount left below $parent" || fail "mounts left behind: $after"
    left=$(find "$parent" -mindepth 1 -maxdepth 1)
    [ -z "$left" ] && ok "the root folder is gone" || fail "left in $parent: $left"
    in_root=0
    for p in /proc/[0-9]*; do
        r=$(readlink "$p/root" 2>/dev/null) || continue
        [[ $r == "$parent"/* ]] && in_root=$((in_root + 1))
    done
    [ "$in_root" -eq 0 ] && ok "no process left in the root" || fail "$in_root processes still run in the root"
    [ "$(machine_mounts)" = "$mounts_before" ] && ok "the machine's mounts are as before" ||
        fail "the machine's mounts changed: $(diff <(echo "$mounts_before") <(machine_mounts))"
    [ "$(machine_dev)" = "$dev_before" ] && ok "the machine's /dev has the same entries" ||
        fail "the machine's /dev changed: $(diff <(echo "$dev_before") <(machine_dev))"
    [ "$(cat "$sentinel" 2>/dev/null)" = sentinel ] && ok "$sentinel is still there" || fail "$sentinel is gone"
    [ -c /dev/null ] && [ "$(stat -c %t:%T /dev/null)" = 1:3 ] && ok "/dev/null is the null device" ||
        fail "/dev/null is no longer the null device"

    log=$(sed -n 's/.*the log of this run is kept in //p' "$out" | tail -n 1)
    if [ "$expected" -eq 0 ]; then
        [ -z "$log" ] && ok "a passed run keeps no log" || fail "a passed run reports a kept log: $log"
    elif [ -n "$log" ] && [ -s "$log" ]; then
        ok "the log is kept in $log"
        rm -rf "$(dirname "$log")"
    else
        fail "no kept log reported, or it is missing; output: $(tail -n 5 "$out")"
    fi
    rmdir "/dev/shm/$tag-mnt" 2>/dev/null || true
done

if [ "$failures" -gt 0 ]; then
    echo "cleanup_test: $failures checks FAILED"
    keep=1
    exit 1
fi
echo "cleanup_test: all ${#cases[@]} cases passed"
