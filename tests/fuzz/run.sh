#!/usr/bin/env bash
# Builds the highs.dat fuzz target with libFuzzer and the address and undefined-behaviour
# sanitizers, and runs it for a bounded number of inputs. Fails on any crash, leak or
# undefined behaviour; prints how many inputs ran.
#   tests/fuzz/run.sh [RUNS]        (default 50000, never more than a minute)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-50000}
out=${TESSORA_FUZZ_DIR:-$root/build-fuzz}
mkdir -p "$out"

# The release's default clang, whose runtimes libclang-rt-dev brings.
cxx=${CXX_FUZZ:-clang++}
"$cxx" -std=c++17 -g -O1 -Wall -Wextra \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer \
  -I"$root/src" \
  "$root/tests/fuzz/high_scores_fuzz.cpp" \
  "$root/src/scores/high_score_table.cpp" "$root/src/scores/safe_file.cpp" \
  "$root/src/app/graphics.cpp" "$root/src/app/resources.cpp" "$root/src/app/datafile_check.cpp" \
  "$root/src/app/quit_request.cpp" "$root/src/app/screen_copy.cpp" "$root/src/app/x11_sync.cpp" \
  "$root/src/app/display_scale.cpp" "$root/src/app/enlarged_gui.cpp" "$root/src/app/mode_failure.cpp" \
  "$root/src/platform/display_loss.cpp" "$root/src/platform/x11/display_loss.cpp" \
  "$root/src/platform/x11/desktop.cpp" "$root/src/play/timing.cpp" \
  -lalleg -lXrandr -lX11 -o "$out/high_scores_fuzz"

# New inputs go to a scratch corpus; the seeds in the checkout are only read.
# The target works in a directory of its own under TMPDIR: in memory where there is
# some, since every write of highs.dat syncs.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then work=$(mktemp -d -p /dev/shm); else work=$(mktemp -d); fi
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
log="$work/fuzz.log"
start=$(date +%s%N)
status=0
TMPDIR=$work ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$out/high_scores_fuzz" -runs="$runs" -max_total_time=60 -max_len=4096 \
  -artifact_prefix="$out/" "$work/corpus" "$root/tests/fuzz/corpus" >"$log" 2>&1 || status=$?
end=$(date +%s%N)

if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "high_scores_fuzz FAILED (status $status); the input is in $out/" >&2
  exit 1
fi
done_line=$(grep -E '^Done [0-9]+ runs' "$log" || true)
if [ -z "$done_line" ]; then
  tail -n 20 "$log"
  echo "high_scores_fuzz: no summary from libFuzzer" >&2
  exit 1
fi
inputs=$(echo "$done_line" | awk '{print $2}')
coverage=$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1 || true)
printf 'high_scores_fuzz: %s inputs in %.1f s, %s, no crash, leak or undefined behaviour\n' \
  "$inputs" "$(awk -v a="$start" -v b="$end" 'BEGIN { print (b - a) / 1e9 }')" "${coverage:-cov: ?}"
