# shellcheck shell=bash
# The one wait of the wine test and the desktop tests: a condition polled until it holds,
# with a deadline, while a process they depend on still runs. Sourced by wine_test.sh and
# compositor_lib.sh.
#
#   wl_wait [-p PID] SECONDS CONDITION [ARG...]
#
# Runs CONDITION with its arguments in the calling shell (so that it may set the caller's
# variables) until it succeeds. Returns 0 then; 1 when SECONDS (a whole number or a
# decimal) have gone by first; 2 when process PID has ended before the condition held.
# The condition is always tried once more after the deadline or the end of PID, so that a
# last change is not missed. The caller says what failed: the wait only tells how.

WL_POLL=0.05 # seconds between two tries of a condition

wl_now_ms() { echo $(($(date +%s%N) / 1000000)); }

wl_wait() {
  local pid=""
  if [[ $1 == -p ]]; then
    pid=$2
    shift 2
  fi
  local deadline
  deadline=$(($(wl_now_ms) + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1000 }')))
  shift
  while :; do
    "$@" && return 0
    if [[ -n $pid ]] && ! kill -0 "$pid" 2>/dev/null; then
      "$@" && return 0
      return 2
    fi
    if (($(wl_now_ms) >= deadline)); then
      "$@" && return 0
      return 1
    fi
    sleep "$WL_POLL" # the poll interval of this one wait
  done
}
