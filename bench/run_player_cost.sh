#!/usr/bin/env bash
# What a player pays, this build beside another, measured in turn in the same run: CPU
# of the game and of the X server over SECONDS in the main menu and in a game, the
# screen copies per second the X server takes, and the delay from a key press (XTEST) to
# the first changed frame (XGetImage polling) for a sideways move. Beside both builds the
# same presses go to the floor: a minimal Allegro program that reads key[] at 60 Hz ticks
# with the game's two X11 steps (bench/key_floor.cpp), the least delay a game with a
# 60 Hz input step can have. Each program is measured ROUNDS times, in turn; the table
# gives the medians of the rounds.
#   bench/run_player_cost.sh [BUILD_DIR] [BEFORE] [ROUNDS] [PRESSES] [SECONDS]
# BEFORE is a game binary, or a git revision that is built in a temporary worktree
# (default: the revision before the game flushed and read the X connection itself).
# Defaults: 3 rounds, 100 presses, 10 s. The machine's load disturbs the figures: pin the
# run to quiet processors (taskset -c 12,13 bench/run_player_cost.sh ...).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
# The last revision that left the X connection to the library's background thread: the
# parent of the commit that added the game's own flush and input step (then as
# src/app/x11_sync.cpp, since moved to src/platform/x11/display_sync.cpp).
synced=$(git -C "$root" log -1 --format=%h --diff-filter=A -- src/app/x11_sync.cpp 2>/dev/null || true)
before=${2:-${synced:+$synced~1}}
[[ -n $before ]] || { echo "name the build to compare with (a game binary or a git revision)" >&2; exit 1; }
rounds=${3:-3}
presses=${4:-100}
seconds=${5:-10}
probe=$build/bench/tessora_player_cost
floor=$build/bench/tessora_key_floor
dat=$build/gamegfx.dat
[[ -x $probe ]] || { echo "no $probe: build the benchmarks (libx11-dev, libxtst-dev, libxdamage-dev)" >&2; exit 1; }
[[ -x $floor ]] || { echo "no $floor: build the benchmarks" >&2; exit 1; }

tmp=$(mktemp -d)
worktree=""
cleanup() {
  if [[ -n $worktree ]]; then git -C "$root" worktree remove --force "$worktree" >/dev/null 2>&1 || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

if [[ -x $before && ! -d $before ]]; then
  before_game=$(readlink -f "$before")
  before_name=before
else
  before_name=$(git -C "$root" rev-parse --short "$before")
  worktree=$tmp/before-build
  echo "building $before_name in a temporary worktree..." >&2
  git -C "$root" worktree add --detach "$worktree" "$before_name" >/dev/null 2>&1
  cmake -S "$worktree" -B "$worktree/build" -DTESSORA_TESTS=OFF -DTESSORA_BENCH=OFF >/dev/null
  cmake --build "$worktree/build" -j2 --target tessora >/dev/null
  before_game=$worktree/build/tessora
fi

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "before: $before ($before_game); this build: $build/tessora; floor: $floor"
echo "load average before: $(load) on $(nproc) processors"
for r in $(seq "$rounds"); do
  for which in before after; do
    if [[ $which == before ]]; then game=$before_game; else game=$build/tessora; fi
    line=$(bash "$here/player_cost_run.sh" "$game" "$dat" "$probe" "$presses" "$seconds" 2>/dev/null | tail -n 2 | head -n 1)
    echo "round $r, $which: $line"
    echo "$line" >>"$tmp/$which"
  done
  # The floor's line holds the key columns only: put them where the games have them.
  line=$(bash "$here/key_floor_run.sh" "$floor" "$dat" "$probe" "$presses" 2>/dev/null | tail -n 2 | head -n 1)
  echo "round $r, floor: $line"
  echo "- - - - - - - - $line" >>"$tmp/floor"
done
echo "load average after: $(load)"

# Medians of each column, both builds side by side.
awk -v before="$before_name" -v bn="$tmp/before" -v an="$tmp/after" -v fn="$tmp/floor" '
  function median(file, col,   n, v, i, j, t, cmd) {
    n = 0
    while ((getline line < file) > 0) { split(line, f, " "); v[++n] = f[col] }
    close(file)
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function row(label, col, fmt) {
    printf "%-44s " fmt " " fmt " %12s\n", label, median(bn, col), median(an, col), "-"
  }
  # A key row: the floor measured it too.
  function key_row(label, col, fmt) {
    printf "%-44s " fmt " " fmt " " fmt "\n", label, median(bn, col), median(an, col), median(fn, col)
  }
  function total(label, c1, c2) {
    printf "%-44s %12.2f %12.2f %12s\n", label, median(bn, c1) + median(bn, c2), median(an, c1) + median(an, c2), "-"
  }
  BEGIN {
    printf "\n%-44s %12s %12s %12s\n", "median of the rounds", before, "this build", "floor"
    row("menu: game CPU, % of one core", 1, "%12.2f")
    row("menu: X server CPU, %", 2, "%12.2f")
    total("menu: game and X server, %", 1, 2)
    row("menu: its main thread alone, %", 4, "%12.2f")
    row("menu: screen copies per second", 3, "%12.1f")
    row("game: game CPU, % of one core", 5, "%12.2f")
    row("game: X server CPU, %", 6, "%12.2f")
    total("game: game and X server, %", 5, 6)
    row("game: its main thread alone, %", 8, "%12.2f")
    row("game: screen copies per second", 7, "%12.1f")
    key_row("key to changed frame: presses seen", 9, "%12d")
    key_row("key to changed frame: mean, ms", 10, "%12.2f")
    key_row("key to changed frame: median, ms", 11, "%12.2f")
    key_row("key to changed frame: p99, ms", 12, "%12.2f")
    key_row("key to changed frame: presses missed", 14, "%12d")
    key_row("one XGetImage of the well, ms", 15, "%12.2f")
    printf "%-44s %12.2f %12.2f\n", "mean key delay above the floor, ms", median(bn, 10) - median(fn, 10), median(an, 10) - median(fn, 10)
  }'
