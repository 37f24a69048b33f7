#!/usr/bin/env bash
# The uses between the source folders, as README.md's "Layout" gives them, held in the
# code: which folder's headers each folder includes, that only src/platform includes
# the library's internal and X11 headers, and that the folders' link lines name no
# target their folder may not use. Each rule is then broken once in a copy of the tree
# and must be caught, so that a rule that can never fail is seen.
#
# Usage: layout_test.sh SOURCE_ROOT
set -euo pipefail
root=$(cd "$1" && pwd)

# The project's #include lines of one folder, as "file: header", from "" and <> alike.
includes_of() {
  grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' --include='*.h' --include='*.cpp' "$1" |
    sed -E 's/^([^:]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1: \2/' || true
}

# Folder, the headers it may not include, and the ones of those it may (extended
# regular expressions, "-" for none), apart by spaces. The playfield is drawn with the
# shell's display handles; the end of a game keeps the screens' pace with play's timing.
include_rules=(
  "src/playfield ^(play|scores|platform|app)/ ^app/(allegro_includes|graphics|resources)\.h$"
  "src/play ^scores/ -"
  "src/scores ^(play|playfield)/ ^play/timing\.h$"
  "src/platform ^(app|play|playfield|scores)/ -"
)
# What reaches past the library's public API or into the desktop's own headers.
internal_headers='(^|/)(xalleg\.h|winalleg\.h|aintern[a-z0-9]*\.h)$|^allegro/internal/|^allegro/platform/ai|^X11/'

# Folder and, after a space, the targets its CMakeLists.txt may not link.
link_rules=(
  "src/playfield tessora_(play|scores|platform|app)\\b"
  "src/play tessora_(scores|app)\\b"
  "src/scores tessora_(playfield|app)\\b"
  "src/platform tessora_(app|app_api|play|playfield|scores|core)\\b"
)

# check TREE: prints every broken rule of the tree at TREE; fails if there is one.
check() {
  local tree=$1 broken=0 rule folder forbidden allowed line file header
  for rule in "${include_rules[@]}"; do
    read -r folder forbidden allowed <<<"$rule"
    while IFS= read -r line; do
      [ -n "$line" ] || continue
      header=${line#*: }
      if [[ $header =~ $forbidden ]] && ! { [ "$allowed" != - ] && [[ $header =~ $allowed ]]; }; then
        echo "layout: ${line#"$tree"/} (${folder#src/} may not include it)"
        broken=1
      fi
    done < <(includes_of "$tree/$folder")
  done
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    file=${line%%: *}
    header=${line#*: }
    case "$file" in "$tree"/src/platform/*) continue ;; esac
    if [[ $header =~ $internal_headers ]]; then
      echo "layout: ${line#"$tree"/} (only src/platform includes the library's internals and X11)"
      broken=1
    fi
  done < <(includes_of "$tree/src")
  for rule in "${link_rules[@]}"; do
    read -r folder forbidden <<<"$rule"
    # The target_link_libraries calls, joined up to their closing parenthesis.
    if awk '/target_link_libraries\(/ { on = 1 } on { print } /\)/ { on = 0 }' "$tree/$folder/CMakeLists.txt" |
      grep -qE "$forbidden"; then
      echo "layout: $folder/CMakeLists.txt links $(awk '/target_link_libraries\(/ { on = 1 } on { print } /\)/ { on = 0 }' \
        "$tree/$folder/CMakeLists.txt" | grep -oE "$forbidden" | head -n 1)"
      broken=1
    fi
  done
  return "$broken"
}

if ! check "$root"; then
  echo "layout_test: the folders' uses are broken (README.md, Layout)" >&2
  exit 1
fi

# Each rule broken once, in a copy of src/: a planted file or line, and the report the
# check must give for it.
work=$(mktemp -d "${TMPDIR:-/tmp}/tessora-layout.XXXXXX")
trap 'rm -rf "$work"' EXIT
plants=(
  "src/playfield/board.cpp|#include \"play/timing.h\"|playfield may not include it"
  "src/playfield/piece.h|#include <scores/fade.h>|playfield may not include it"
  "src/playfield/board.cpp|#include \"app/game.h\"|playfield may not include it"
  "src/scores/end_of_game.cpp|#include \"play/play_picture.h\"|scores may not include it"
  "src/play/frame.cpp|#include \"scores/fade.h\"|play may not include it"
  "src/scores/fade.cpp|  #  include \"playfield/board.h\"|scores may not include it"
  "src/platform/x11/desktop.cpp|#include \"app/graphics.h\"|platform may not include it"
  "src/platform/quit_request.h|#include \"play/timing.h\"|platform may not include it"
  "src/app/graphics.cpp|#include <xalleg.h>|only src/platform includes"
  "src/play/input.cpp|#include <X11/Xlib.h>|only src/platform includes"
  "src/scores/fade.h|#include <allegro/internal/aintern.h>|only src/platform includes"
  "src/app/menu.cpp|#include <winalleg.h>|only src/platform includes"
  "src/playfield/CMakeLists.txt|target_link_libraries(tessora_playfield PRIVATE tessora_play)|links tessora_play"
  "src/platform/CMakeLists.txt|target_link_libraries(tessora_platform PRIVATE tessora_app)|links tessora_app"
  "src/scores/CMakeLists.txt|target_link_libraries(tessora_scores PUBLIC\n  tessora_playfield)|links tessora_playfield"
)
failed=0
for plant in "${plants[@]}"; do
  file=${plant%%|*}
  rest=${plant#*|}
  text=${rest%%|*}
  expected=${rest#*|}
  rm -rf "$work/tree" && mkdir "$work/tree" && cp -r "$root/src" "$work/tree/"
  printf '%b\n' "$text" >>"$work/tree/$file"
  if report=$(check "$work/tree"); then
    echo "layout_test: not caught: \"$text\" in $file" >&2
    failed=1
  elif ! grep -qF -- "$expected" <<<"$report"; then
    echo "layout_test: \"$text\" in $file gave \"$report\", not \"$expected\"" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "layout_test: the folders' uses hold; ${#plants[@]} planted breaks caught"
