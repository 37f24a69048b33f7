#!/usr/bin/env bash
# scripts/release and the tags: in a clone of the checkout's HEAD, each case sets up its
# tags and commits, then the release must be made (with the same bytes as the untagged
# release of that commit, where nothing changed) or refused with its reason.
# Skipped (77) outside a git checkout, as in a build from the release tarball.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v git >/dev/null || [[ $(git -C "$root" rev-parse --show-toplevel 2>/dev/null) != "$root" ]] ||
  ! git -C "$root" rev-parse --verify -q HEAD >/dev/null || [[ ! -f $root/debian/changelog ]]; then
  echo "SKIPPED: needs git and a git checkout with debian/"
  exit 77
fi
upstream=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
upstream=${upstream#*:}
upstream=${upstream%-*}
work=$(mktemp -d "${TMPDIR:-/tmp}/tessora-release-tags.XXXXXX")
trap 'rm -rf "$work"' EXIT

g() { git -c user.name=t -c user.email=t@localhost -c tag.gpgSign=false "$@"; }
fresh_clone() {
  rm -rf "$work/clone"
  git clone -q "$root" "$work/clone"
  cp "$root/scripts/release" "$work/clone/scripts/release"  # the one under test
  git -C "$work/clone" tag -l | xargs -r git -C "$work/clone" tag -d >/dev/null
}
fresh_clone
"$work/clone/scripts/release" "$work/untagged" >/dev/null
untagged=$work/untagged/tessora-$upstream.tar.gz

# name | set-up steps in the clone | expected: same (made, the untagged bytes),
# made, or refused:PATTERN of its message
cases=(
  "no tag|:|same"
  "v$upstream on HEAD|g tag v$upstream|same"
  "v$upstream as an annotated tag on HEAD|g tag -a -m release v$upstream|same"
  "another version's tag on HEAD|g tag v$upstream.9|refused:is tagged v$upstream.9"
  "v$upstream on the commit before a change|g tag v$upstream; echo more >>README.md; g commit -qam change|refused:already released from another tree"
  "v$upstream on the commit before an empty commit|g tag v$upstream; g commit -q --allow-empty -m nothing|made"
  "an older version's tag on an older commit|g tag v0.1 HEAD; echo more >>README.md; g commit -qam change|made"
)
passed=0 failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name steps expected <<<"$entry"
  fresh_clone
  (cd "$work/clone" && eval "$steps")
  status=0
  message=$("$work/clone/scripts/release" "$work/out" 2>&1) || status=$?
  tarball=$work/out/tessora-$upstream.tar.gz
  ok=1
  case $expected in
    same) ((status == 0)) && cmp -s "$tarball" "$untagged" || ok=0 ;;
    made) ((status == 0)) && [[ -s $tarball ]] || ok=0 ;;
    refused:*) ((status != 0)) && [[ $message == *"${expected#refused:}"* ]] && [[ ! -e $tarball ]] || ok=0 ;;
  esac
  if ((ok)); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name: expected $expected, got status $status: $message"
  fi
  rm -rf "$work/out"
done
echo "release tags: $passed passed, $failed failed"
((failed == 0))
