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

# The release's default clang, whose runtimes libclang-rt-dev brings, builds the target
# against the game's own libraries (tests/fuzz/CMakeLists.txt): only the target and what
# it links.
cxx=${CXX_FUZZ:-clang++}
cc=${CC_FUZZ:-${cxx%++}}
configure_log="$out/configure.log"
build_log="$out/build.log"
cmake -S "$root" -B "$out" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DTESSORA_SANITIZE=ON -DTESSORA_FUZZ=ON -DTESSORA_TESTS=OFF -DTESSORA_BENCH=OFF >"$configure_log" 2>&1 ||
  { tail -n 40 "$configure_log"; echo "high_scores_fuzz: configuring $out failed" >&2; exit 1; }
cmake --build "$out" --target high_scores_fuzz -j "${TESSORA_FUZZ_JOBS:-$(nproc)}" >"$build_log" 2>&1 ||
  { tail -n 40 "$build_log"; echo "high_scores_fuzz: building it failed" >&2; exit 1; }
fuzzer="$out/tests/fuzz/high_scores_fuzz"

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
  "$fuzzer" -runs="$runs" -max_total_time=60 -max_len=4096 \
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
