#!/usr/bin/env bash
# Many quits of the Windows build under wine, on a 1024x768 X screen managed by openbox
# (a player's desktop): the game is started, its dialog accepted, and it is quit from
# the menu by the close button and by 4 in turn, N quits in all, after one quit by the
# close button in the dialog. No quit may hang: each must end the program within
# wine_test.sh's limit with exit status 0 (a hung game's screen and the backtrace of its
# threads are kept in wine-quit-loop-failure/ beside the zip, as wine_test.sh keeps
# them). It prints the quit times (median and worst of each kind) and the time it took.
#
#   tests/e2e/wine_quit_loop_test.sh [N [tessora-win64.zip]]
#
# N defaults to 20 (about two minutes on two busy cores); an odd N is taken as N + 1.
# The rounds are wine_test.sh's (quit_rounds).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
quits=${1:-20}
[[ $quits =~ ^[1-9][0-9]*$ ]] || { echo "wine quit loop: N must be a positive number, not $quits" >&2; exit 1; }
# shellcheck source=tests/e2e/wine_test.sh
source "$repo/tests/e2e/wine_test.sh" "${2:-${TESSORA_WINDOWS_BUILD:-$repo/build-windows}/tessora-win64.zip}"

# median_worst KIND: "median M ms, worst W ms" of the quit times of that kind in quit_ms.
median_worst() {
    printf '%s\n' "${quit_ms[@]}" | awk -v kind="$1" '$1 == kind { print $2 }' | sort -n |
        awk '{ t[NR] = $1 } END {
            if (!NR) { print "none"; exit }
            m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
            printf "%d quits, median %d ms, worst %d ms\n", NR, m, t[NR] }'
}

main() {
    local start=$SECONDS f
    for f in wine wineserver Xvfb xdotool xwininfo xprop import convert unzip openbox cc; do
        need "$f"
    done
    [ -f "$zip" ] || { echo "wine quit loop: $zip not found; run scripts/build-windows first" >&2; exit 1; }
    keep=$(dirname "$zip")/wine-quit-loop-failure
    rm -rf "$keep"
    tmp=$(mktemp -d /tmp/tessora-wine-loop.XXXXXX)
    mkdir -p "$tmp/game"
    unzip -q "$zip" -d "$tmp/game"
    write_prepared_scores "$tmp/game/highs.dat"

    start_xvfb 1024x768
    make_prefix
    timeout 60 wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >>"$tmp/wine.log" 2>&1 ||
        fail "wine's virtual desktop is turned off in the registry"
    start_openbox
    local half=$(((quits + 1) / 2))
    echo "== openbox on a 1024x768 screen: $((2 * half)) quits from the menu, the close button and 4 in turn"
    quit_rounds "openbox, quit loop" window "$half"
    echo "   (quit times: close button $(median_worst close); 4 $(median_worst 4); 4 not taken: $keys_lost)"
    echo "   (wine quit loop took $((SECONDS - start)) s)"
    finish
}

main
