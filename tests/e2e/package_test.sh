#!/usr/bin/env bash
# The Debian package, end to end: scripts/build-deb builds it from debian/ with
# dpkg-buildpackage, lintian finds no error and no warning in it, its metainfo and menu
# entry validate, appstreamcli compose finds the component with its icon, hardening-check
# passes the packaged game and the plain build's, and its control fields name the
# changelog's version and the packages of every library the game links. apt-get installs
# it on this machine, the launcher, the game, gamegfx.dat, the menu entry, the metainfo,
# the icons and the manual page are where a Debian desktop looks for them, and nothing
# else is. The installed game, started through the launcher on the PATH with a temporary
# HOME, runs in the player's data folder (made where it is missing, with the installed
# gamegfx.dat copied in and an older copy replaced, high scores left alone), reaches the
# menu, and 4 ends it with exit status 0. Then apt-get removes and purges the package,
# every file of it is gone, and what is left (the player's folders) is listed.
#
# Usage: package_test.sh GAME_BINARY GAMEGFX_DAT   (the plain build's; the package is
#        built in the binary's build directory, in deb/)
#
# It installs and removes a system package: it needs root, or sudo without a password.
# It will not touch a tessora package that was installed before it started.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

build_dir=$(dirname "$E2E_BIN")
package=tessora
debian_path=/usr/bin:/bin:/usr/games   # a login PATH without /usr/local
we_installed=0

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo -n "$@"; fi
}

# The last lines of a log, for a failure message.
log_tail() { tail -n 20 "$1" 2>/dev/null || echo "(no $1)"; }

apt() {
  as_root timeout 240 env DEBIAN_FRONTEND=noninteractive \
    apt-get -y -q -o DPkg::Lock::Timeout=120 "$@"
}

# The package's state in dpkg's database: installed, not-installed, config-files, ...
package_state() {
  local state
  state=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) || state=not-installed
  echo "${state:-not-installed}"
}

# Removes the package if this test installed it, then the lib's cleanup stops the game
# and Xvfb and removes the temporary folders.
package_cleanup() {
  local status=$?
  trap - ERR
  set +e
  if ((we_installed)) && [[ $(package_state) != not-installed ]]; then
    e2e_log "cleanup: removing the package that this test installed"
    apt purge "$package" >"$E2E_DIR/cleanup-remove.log" 2>&1 || as_root dpkg --purge "$package"
  fi
  (exit "$status")
  e2e_cleanup
}
trap package_cleanup EXIT

# ------------------------------------------------------------------------ preconditions

e2e_check "the tools and rights to build, check, install and remove a package"
for tool in dpkg-buildpackage dpkg-parsechangelog lintian appstreamcli desktop-file-validate hardening-check \
  apt-get dpkg dpkg-deb dpkg-query readelf ldd cmp identify timeout; do
  command -v "$tool" >/dev/null || e2e_fail "the tool '$tool' is missing (scripts/deps installs it)"
done
if [[ $(id -u) -ne 0 ]] && ! sudo -n true 2>/dev/null; then
  e2e_skip "installing the package needs root or sudo without a password"
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
[[ -n $version ]] || e2e_fail "no version in $root/debian/changelog"
arch=$(dpkg --print-architecture)
state=$(package_state)
[[ $state == not-installed ]] ||
  e2e_fail "a $package package is already on this machine (state: $state); this test installs and removes its own build of it, so remove that one first: apt-get remove $package"
e2e_ok "version $version (debian/changelog), architecture $arch, no $package package installed"

# ------------------------------------------------------------------------ the package

deb_dir=$build_dir/deb
e2e_check "dpkg-buildpackage -us -uc -b builds ${package}_${version}_${arch}.deb and its -dbgsym in $deb_dir"
start=$SECONDS
"$root/scripts/build-deb" "$deb_dir" >"$E2E_DIR/build-deb.log" 2>&1 ||
  e2e_fail "scripts/build-deb failed: $(log_tail "$E2E_DIR/build-deb.log")"
deb=$deb_dir/${package}_${version}_${arch}.deb
dbgsym=$deb_dir/${package}-dbgsym_${version}_${arch}.deb
changes=$deb_dir/${package}_${version}_${arch}.changes
for file in "$deb" "$dbgsym" "$changes"; do
  [[ -f $file ]] || e2e_fail "no $file; the build made: $(ls "$deb_dir")"
done
# The checks' figures, also kept in deb/checks.txt, which the test command prints.
figures=$deb_dir/checks.txt
figure() {
  e2e_log "$*"
  printf '%s\n' "$*" >>"$figures"
}
tests_line=$(grep -E '^[0-9]+% tests passed' "$deb_dir/build.log") ||
  e2e_fail "the package build ran no unit tests (dh_auto_test): $(log_tail "$deb_dir/build.log")"
figure "dpkg-buildpackage: $((SECONDS - start)) s, $(basename "$deb") $(stat -c %s "$deb") bytes; dh_auto_test: $tests_line"
e2e_ok "the package, its -dbgsym and the .changes"
tree=$E2E_DIR/tree
dpkg-deb -x "$deb" "$tree"

e2e_check "lintian --pedantic -I -E --display-experimental on $(basename "$changes"): no error, no warning but the first upload's"
# Status 2 is lintian's for a package with errors, counted below; 1 is its own failure.
status=0
lintian --pedantic -I -E --display-experimental --show-overrides "$changes" >"$E2E_DIR/lintian.log" 2>"$E2E_DIR/lintian.err" ||
  status=$?
((status == 0 || status == 2)) || e2e_fail "lintian failed (status $status): $(cat "$E2E_DIR/lintian.log" "$E2E_DIR/lintian.err")"
count_tags() { grep -c "^$1: " "$E2E_DIR/lintian.log" || true; }
errors=$(count_tags E) warnings=$(count_tags W) infos=$(count_tags I) pedantic=$(count_tags P)
experimental=$(count_tags X) overridden=$(count_tags O)
figure "lintian: $errors errors, $warnings warnings, $infos info, $pedantic pedantic, $experimental experimental, $overridden overridden"
figure "$(sed 's/^/    /' "$E2E_DIR/lintian.log")"
unexpected=$(grep -E '^[EW]: ' "$E2E_DIR/lintian.log" | grep -v ' initial-upload-closes-no-bugs ') || true
[[ -z $unexpected ]] || e2e_fail "lintian reports: $unexpected"
# Every override says why, in a comment line above it.
overrides=$root/debian/$package.lintian-overrides
if [[ -f $overrides ]]; then
  bare=$(awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next } !reason { print }' "$overrides")
  [[ -z $bare ]] || e2e_fail "overrides without a reason comment above them: $bare"
fi
e2e_ok "no error, no warning but initial-upload-closes-no-bugs; every override has its reason"

e2e_check "the source package: its orig tarball is scripts/release's, lintian finds no error and no warning in it"
upstream=${version#*:}
upstream=${upstream%-*}
orig=$deb_dir/${package}_$upstream.orig.tar.gz
source_changes=$deb_dir/${package}_${version#*:}_source.changes
for file in "$orig" "$deb_dir/${package}_${version#*:}.dsc" "$source_changes"; do
  [[ -f $file ]] || e2e_fail "no $file; the build made: $(ls "$deb_dir")"
done
# The same files give the same bytes.
"$root/scripts/release" --work-tree "$E2E_DIR/release" >"$E2E_DIR/release.log" 2>&1 ||
  e2e_fail "scripts/release --work-tree failed: $(log_tail "$E2E_DIR/release.log")"
release_tarball=$E2E_DIR/release/$package-$upstream.tar.gz
cmp -s "$orig" "$release_tarball" || e2e_fail "a second release of the same files differs from the orig tarball"
(cd "$E2E_DIR/release" && sha256sum --quiet -c "$package-$upstream.tar.gz.sha256") ||
  e2e_fail "the release's .sha256 does not match it"
# The entries: sorted, all under tessora-VERSION/, of owner 0:0, dated alike, no debian/,
# the changelog as RELEASES.
listing=$(tar --numeric-owner --full-time -tvzf "$orig") || e2e_fail "tar cannot list $orig"
names=$(tar -tzf "$orig")
[[ $names == "$(LC_ALL=C sort <<<"$names")" ]] || e2e_fail "the orig tarball's entries are not sorted by name"
outside=$(grep -v "^$package-$upstream/" <<<"$names") || true
[[ -z $outside ]] || e2e_fail "entries outside $package-$upstream/: $outside"
! grep -q "^$package-$upstream/debian/" <<<"$names" || e2e_fail "the orig tarball holds debian/"
owners=$(awk '{ print $2 }' <<<"$listing" | sort -u)
[[ $owners == 0/0 ]] || e2e_fail "the orig tarball's owners are $owners, not only 0/0"
dates=$(awk '{ print $4, $5 }' <<<"$listing" | sort -u | wc -l)
((dates == 1)) || e2e_fail "the orig tarball's entries have $dates dates, not one"
modes=$(awk '{ print $1 }' <<<"$listing" | LC_ALL=C sort -u | tr '\n' ' ')
[[ $modes == "-rw-r--r-- -rwxr-xr-x drwxr-xr-x " || $modes == "-rw-r--r-- drwxr-xr-x " ]] ||
  e2e_fail "the orig tarball's modes are $modes"
tar -xzOf "$orig" "$package-$upstream/RELEASES" | cmp -s - "$root/debian/changelog" ||
  e2e_fail "the orig tarball's RELEASES is not debian/changelog"
figure "release: $(basename "$orig") $(stat -c %s "$orig") bytes, $(wc -l <<<"$names") entries, built twice alike"
status=0
lintian --pedantic -I -E --display-experimental --show-overrides "$source_changes" >"$E2E_DIR/lintian-source.log" 2>"$E2E_DIR/lintian-source.err" ||
  status=$?
((status == 0 || status == 2)) || e2e_fail "lintian failed on the source (status $status): $(cat "$E2E_DIR/lintian-source.log" "$E2E_DIR/lintian-source.err")"
count_source_tags() { grep -c "^$1: " "$E2E_DIR/lintian-source.log" || true; }
figure "lintian, source: $(count_source_tags E) errors, $(count_source_tags W) warnings, $(count_source_tags I) info, $(count_source_tags P) pedantic, $(count_source_tags X) experimental, $(count_source_tags O) overridden"
figure "$(sed 's/^/    /' "$E2E_DIR/lintian-source.log")"
unexpected=$(grep -E '^[EW]: ' "$E2E_DIR/lintian-source.log" | grep -v ' initial-upload-closes-no-bugs ') || true
[[ -z $unexpected ]] || e2e_fail "lintian reports on the source: $unexpected"
e2e_ok "the orig tarball is the release of these files; the source has no lintian error or warning"

e2e_check "appstreamcli validate --pedantic on the package's metainfo"
app_id=org.tessora.tessora
metainfo=$tree/usr/share/metainfo/$app_id.metainfo.xml
[[ -f $metainfo ]] || e2e_fail "the package has no $app_id.metainfo.xml"
status=0
appstreamcli validate --pedantic --no-net "$metainfo" >"$E2E_DIR/appstream.log" 2>&1 || status=$?
figure "appstreamcli validate --pedantic: status $status, $(grep -c '^[EWIP]: ' "$E2E_DIR/appstream.log" || true) issues: $(tail -n 1 "$E2E_DIR/appstream.log")"
! grep -qE '^[EW]: ' "$E2E_DIR/appstream.log" && ((status == 0)) ||
  e2e_fail "appstreamcli validate reports errors or warnings: $(cat "$E2E_DIR/appstream.log")"
for element in "<id>$app_id</id>" "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
  "<binary>tessora</binary>" "<release version=\"${version%-*}\"" "<content_rating type=\"oars-"; do
  grep -qF "$element" "$metainfo" || e2e_fail "the metainfo lacks $element"
done
e2e_ok "no error, no warning; ID $app_id, its launchable, the binary and the release ${version%-*}"

e2e_check "desktop-file-validate on the package's menu entry"
desktop=$tree/usr/share/applications/$app_id.desktop
[[ -f $desktop ]] || e2e_fail "the package has no $app_id.desktop"
desktop-file-validate "$desktop" >"$E2E_DIR/desktop-validate.log" 2>&1 ||
  e2e_fail "desktop-file-validate rejects $desktop: $(cat "$E2E_DIR/desktop-validate.log")"
figure "desktop-file-validate: $(wc -l <"$E2E_DIR/desktop-validate.log") messages"
[[ ! -s $E2E_DIR/desktop-validate.log ]] || e2e_fail "desktop-file-validate: $(cat "$E2E_DIR/desktop-validate.log")"
e2e_ok "accepted without a message"

e2e_check "appstreamcli compose on the package's tree finds $app_id with its icon"
compose=$E2E_DIR/compose
appstreamcli compose --no-net --origin=tessora --result-root="$compose" --data-dir="$compose/data" \
  --icons-dir="$compose/icons" --hints-dir="$compose/hints" "$tree" >"$E2E_DIR/compose.log" 2>&1 ||
  e2e_fail "appstreamcli compose failed: $(log_tail "$E2E_DIR/compose.log")"
catalog=$(zcat "$compose"/data/*.xml.gz 2>/dev/null) || e2e_fail "compose wrote no catalog: $(log_tail "$E2E_DIR/compose.log")"
grep -qF "<id>$app_id</id>" <<<"$catalog" || e2e_fail "the composed catalog lacks $app_id: $catalog"
grep -qE "<icon type=\"cached\"[^>]*>$app_id\.png</icon>" <<<"$catalog" ||
  e2e_fail "the composed catalog has no cached icon for $app_id: $catalog"
icons=$(cd "$compose/icons" && find . -name "$app_id.png" | sort | tr '\n' ' ')
[[ $icons == *64x64* && $icons == *128x128* ]] || e2e_fail "compose cached no 64 and 128 pixel icons: '$icons'"
hints=$(cat "$compose"/hints/* 2>/dev/null | grep -E '^ *- tag:|tag:' | sed 's/.*tag: *//' | sort -u | tr '\n' ' ') || true
figure "appstreamcli compose: $app_id with its cached icons $icons; hints: ${hints:-none}"
e2e_ok "the component and its icon"

# hardening_check NAME BINARY FLAGS_FILES...: hardening-check passes BINARY. Control-flow
# and branch protection are not asked for: on amd64 both read the CET property note,
# which a program gets only when every object linked into it has one, and the C
# library's start files (crt1.o, crti.o) have none on Debian 12 nor on 13, however the
# game is compiled (-fcf-protection is in Debian 13's flags). Debian 13's hardening-check
# has the branch check; Debian 12's does not know its option. "Fortify Source functions" also says no when the program has no call whose
# checked variant the compiler would choose (hardening-check finds only plain calls);
# then the compile lines in FLAGS_FILES must show that it was built with _FORTIFY_SOURCE.
hardening_check() {
  local name=$1 binary=$2 report failed
  shift 2
  local options=(--nocfprotection)
  local usage
  usage=$(hardening-check --help 2>&1) || true  # read whole: grep -q ending the pipe early fails it
  if [[ $usage == *--nobranchprotection* ]]; then options+=(--nobranchprotection); fi
  report=$(hardening-check "${options[@]}" "$binary" 2>&1) || true
  figure "hardening-check ${options[*]}, $name:"
  figure "$(sed '1d; s/^/    /' <<<"$report")"
  failed=$(grep -E '^ [^:]+: no' <<<"$report" | grep -v '(ignored)' |
    grep -v '^ Fortify Source functions: no, only unprotected functions found!$') || true
  [[ -z $failed ]] || e2e_fail "hardening-check fails $binary: $failed"
  if grep -q '^ Fortify Source functions: no' <<<"$report"; then
    [[ $# -gt 0 ]] && grep -q -- '-D_FORTIFY_SOURCE=[1-9]' "$@" ||
      e2e_fail "$binary has no checked function calls, and its compile lines show no _FORTIFY_SOURCE"
    ! grep -hE ' -c [^ ]*/src/[^ ]*\.cpp$' "$@" | grep -qv -- '-D_FORTIFY_SOURCE=' ||
      e2e_fail "some of the game's sources were compiled without _FORTIFY_SOURCE ($*)"
    figure "    (no call needs a checked variant; compiled with $(grep -o -- '-D_FORTIFY_SOURCE=[0-9]' "$@" | sort -u | head -n 1 | cut -d: -f2))"
  fi
}
e2e_check "hardening-check passes the packaged game and the plain build's"
program=$tree/usr/libexec/tessora/tessora
[[ -x $program ]] || e2e_fail "the package has no /usr/libexec/tessora/tessora"
hardening_check "package" "$program" "$deb_dir/build.log"
# The plain build's compile lines of the game's sources, one a line, from the compilation
# database that CMake writes with the Makefile and the Ninja generators alike.
compile_lines=$E2E_DIR/compile_lines.txt
[[ -f $build_dir/compile_commands.json ]] || e2e_fail "the plain build wrote no $build_dir/compile_commands.json"
sed -n 's/^ *"command": "\(.*\)",$/\1/p' "$build_dir/compile_commands.json" |
  grep -E ' -c [^ ]*/src/[^ ]*\.cpp$' >"$compile_lines" ||
  e2e_fail "$build_dir/compile_commands.json holds no compile line of the game's sources"
hardening_check "plain build" "$E2E_BIN" "$compile_lines"
e2e_ok "PIE, stack protector, fortified build, RELRO and immediate binding in both"

e2e_check "the -dbgsym package holds the game's debug information, by its build ID"
build_id=$(readelf -n "$program" | awk '/Build ID/ { print $3 }')
[[ -n $build_id ]] || e2e_fail "$program has no build ID"
debug_files=$(dpkg-deb -c "$dbgsym")
grep -q "/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" <<<"$debug_files" ||
  e2e_fail "$(basename "$dbgsym") lacks the debug file of build ID $build_id"
e2e_ok "build ID $build_id"

e2e_check "the control fields"
field() { dpkg-deb -f "$deb" "$1"; }
for expected in "Package=$package" "Version=$version" "Architecture=$arch" "Section=games" "Priority=optional"; do
  name=${expected%%=*}
  got=$(field "$name")
  [[ $got == "${expected#*=}" ]] || e2e_fail "$name is '$got', expected '${expected#*=}'"
  e2e_ok "$name: $got"
done
maintainer=$(field Maintainer)
[[ $maintainer =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || e2e_fail "Maintainer '$maintainer' is not 'Name <address>'"
e2e_ok "Maintainer: $maintainer"
description=$(field Description)
summary=$(head -n 1 <<<"$description")
long_lines=$(($(wc -l <<<"$description") - 1))
[[ -n $summary ]] && ((long_lines >= 2)) ||
  e2e_fail "the description needs a summary and a long text: '$description'"
wide=$(awk 'length > 80' <<<"$description")
[[ -z $wide ]] || e2e_fail "description lines longer than 80 characters: $wide"
e2e_ok "Description: '$summary' and $long_lines more lines"

# Depends must name the package of every library the game links directly.
depends=$(field Depends)
e2e_log "Depends: $depends"
# The package names in Depends, one a line, alternatives included.
depends_names=$(tr ',|' '\n\n' <<<"$depends" | awk 'NF { print $1 }')
# What dpkg-shlibdeps derives from the binary on this release (Allegro's runtime is
# liballegro4.4 on Debian 12, liballegro4.4t64 on Debian 13): every package of it must be
# in Depends.
mkdir -p "$E2E_DIR/shlibdeps/debian"
touch "$E2E_DIR/shlibdeps/debian/control"
derived=$(cd "$E2E_DIR/shlibdeps" && dpkg-shlibdeps -O -e "$program" 2>"$E2E_DIR/shlibdeps.log") ||
  e2e_fail "dpkg-shlibdeps failed on $program: $(log_tail "$E2E_DIR/shlibdeps.log")"
derived_names=$(sed 's/^shlibs:Depends=//' <<<"$derived" | tr ',|' '\n\n' | awk 'NF { print $1 }')
[[ -n $derived_names ]] || e2e_fail "dpkg-shlibdeps derived nothing for $program: '$derived'"
grep -q '^liballegro4' <<<"$derived_names" || e2e_fail "dpkg-shlibdeps names no Allegro runtime: '$derived'"
for name in $derived_names; do
  grep -qxF "$name" <<<"$depends_names" || e2e_fail "dpkg-shlibdeps derives $name for this release, but Depends lacks it"
done
e2e_ok "Depends holds what dpkg-shlibdeps derives here: $(tr '\n' ' ' <<<"$derived_names")"
mapfile -t needed < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
((${#needed[@]} > 0)) || e2e_fail "readelf found no libraries that $program needs"
for lib in "${needed[@]}"; do
  path=$(ldd "$program" | awk -v l="$lib" '$1 == l && $2 == "=>" { print $3 }')
  [[ -n $path && $path != not ]] || e2e_fail "ldd does not find $lib for $program"
  owner=""
  for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | grep -v '^diversion' | head -n 1 | cut -d: -f1) || true
    [[ -n $owner ]] && break
  done
  [[ -n $owner ]] || e2e_fail "no Debian package owns $path ($lib)"
  grep -qxF "$owner" <<<"$depends_names" || e2e_fail "the game needs $lib from $owner, but Depends lacks $owner"
  e2e_ok "$lib comes from $owner, which Depends names"
done

# ------------------------------------------------------------------------ installing

e2e_check "apt-get installs the package"
we_installed=1
apt install --no-install-recommends "$deb" >"$E2E_DIR/install.log" 2>&1 ||
  e2e_fail "apt-get install failed: $(log_tail "$E2E_DIR/install.log")"
state=$(package_state)
[[ $state == installed ]] || e2e_fail "after apt-get install the package is '$state'"
installed_version=$(dpkg-query -W -f='${Version}' "$package")
[[ $installed_version == "$version" ]] || e2e_fail "version $installed_version installed, expected $version"
e2e_ok "$package $installed_version installed"

# The files of the package, by what they are; the package holds nothing else.
installed_files=(
  "launcher     /usr/games/tessora"
  "program      /usr/libexec/tessora/tessora"
  "datafile     /usr/share/games/tessora/gamegfx.dat"
  "menu-entry   /usr/share/applications/$app_id.desktop"
  "metainfo     /usr/share/metainfo/$app_id.metainfo.xml"
  "icon-16      /usr/share/icons/hicolor/16x16/apps/$app_id.xpm"
  "icon-32      /usr/share/icons/hicolor/32x32/apps/$app_id.xpm"
  "icon-48      /usr/share/icons/hicolor/48x48/apps/$app_id.xpm"
  "icon-64      /usr/share/icons/hicolor/64x64/apps/$app_id.png"
  "icon-128     /usr/share/icons/hicolor/128x128/apps/$app_id.png"
  "icon-256     /usr/share/icons/hicolor/256x256/apps/$app_id.png"
  "icon-32      /usr/share/pixmaps/$app_id.xpm"
  "manual       /usr/share/man/man6/tessora.6.gz"
  "copyright    /usr/share/doc/tessora/copyright"
  "changelog    /usr/share/doc/tessora/changelog.Debian.gz"
  "overrides    /usr/share/lintian/overrides/tessora"
)
e2e_check "dpkg lists exactly the package's ${#installed_files[@]} files"
listed=$(dpkg -L "$package" | while read -r p; do [[ -d $p ]] || echo "$p"; done | sort)
wanted=$(for entry in "${installed_files[@]}"; do echo "${entry##* }"; done | sort)
[[ $listed == "$wanted" ]] || e2e_fail "the package's files differ from the expected ones: $(diff <(echo "$wanted") <(echo "$listed") | grep '^[<>]' | tr '\n' ' ')"
e2e_ok "$(wc -l <<<"$listed") files, as expected"

check_desktop_entry() {
  local file=$1 pair key value
  for pair in Type=Application Name=Tessora Exec=tessora Icon=$app_id Terminal=false StartupWMClass=tessora; do
    key=${pair%%=*}
    value=$(sed -n "s/^$key=//p" "$file")
    [[ $value == "${pair#*=}" ]] || e2e_fail "$file: $key is '$value', expected '${pair#*=}'"
  done
  value=$(sed -n 's/^Categories=//p' "$file")
  [[ ";$value" == *";Game;"* && ";$value" == *";BlocksGame;"* ]] ||
    e2e_fail "$file: Categories '$value' lacks Game or BlocksGame"
}

for entry in "${installed_files[@]}"; do
  read -r kind path <<<"$entry"
  e2e_check "$kind: $path"
  [[ -f $path ]] || e2e_fail "$path is missing"
  case $kind in
    launcher)
      [[ -x $path ]] || e2e_fail "$path is not executable"
      sh -n "$path" || e2e_fail "$path is not a valid shell script"
      found=$(PATH=$debian_path command -v tessora) || true
      [[ $found == "$path" ]] || e2e_fail "with PATH=$debian_path, 'tessora' is '$found', not $path"
      e2e_ok "an executable script, found as 'tessora' on the PATH" ;;
    program)
      [[ -x $path ]] || e2e_fail "$path is not executable"
      cmp -s "$path" "$program" || e2e_fail "$path differs from the package's"
      missing=$(ldd "$path" | grep 'not found') || true
      [[ -z $missing ]] || e2e_fail "libraries of $path are missing: $missing"
      e2e_ok "the package's game (build ID $build_id), $(stat -c %s "$path") bytes, every library found" ;;
    datafile)
      cmp -s "$path" "$E2E_DAT" || e2e_fail "$path differs from the built $E2E_DAT"
      e2e_ok "the same as the built gamegfx.dat" ;;
    menu-entry)
      check_desktop_entry "$path"
      e2e_ok "Name, Exec, Icon, Terminal, Categories and StartupWMClass as a menu needs them" ;;
    metainfo)
      cmp -s "$path" "$metainfo" || e2e_fail "$path differs from the validated one"
      e2e_ok "the metainfo validated above" ;;
    copyright)
      head -n 1 "$path" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        e2e_fail "$path is not machine-readable (DEP-5)"
      grep -q '^License: Expat' "$path" || e2e_fail "$path names no Expat licence"
      e2e_ok "machine-readable, Expat" ;;
    overrides)
      cmp -s "$path" "$overrides" || e2e_fail "$path differs from $overrides"
      e2e_ok "debian/$package.lintian-overrides" ;;
    changelog)
      [[ $(zcat "$path" | head -n 1) == "$package ($version) "* ]] || e2e_fail "$path does not start with version $version"
      e2e_ok "version $version first" ;;
    icon-*)
      size=${kind#icon-}
      geometry=$(identify -format '%wx%h' "$path" 2>/dev/null) || e2e_fail "ImageMagick cannot read $path"
      [[ $geometry == "${size}x${size}" ]] || e2e_fail "$path is $geometry, expected ${size}x${size}"
      type=${path##*.}
      cmp -s "$path" "$build_dir/icons/tessora-$size.$type" ||
        e2e_fail "$path differs from the built $build_dir/icons/tessora-$size.$type"
      e2e_ok "a ${size}x${size} ${type^^}, the built icon" ;;
    manual)
      th=$(zcat "$path" | grep -m 1 '^\.TH ') || e2e_fail "$path is not the gzipped manual page"
      # The version is the changelog's, its date that of the version's first entry.
      release_date=$(dpkg-parsechangelog -l "$root/debian/changelog" --all --format rfc822 |
        awk -v v="${version%-*}" '/^Version: / { u = $2; sub(/^[0-9]+:/, "", u); sub(/-[^-]*$/, "", u) }
          /^Timestamp: / && u == v { t = $2 } END { print t }')
      release_date=$(date -u -d "@$release_date" +%Y-%m-%d)
      [[ $th == ".TH TESSORA 6 \"$release_date\" \"Tessora ${version%-*}\" \"Games\"" ]] ||
        e2e_fail "the manual page's title line is '$th', expected the date $release_date and version ${version%-*}"
      e2e_ok "the compressed manual page: $th" ;;
  esac
done

# ------------------------------------------------------------------------ playing

# start_installed GAME_HOME [XDG_DATA_HOME]: starts 'tessora' as a desktop would, with a
# clean environment, from the root folder; without the second argument XDG_DATA_HOME is
# unset. Started through the lib, so that e2e_accept_dialog, e2e_wait_exit and the cleanup
# know the game.
start_installed() {
  local game_home=$1 xdg=("${@:2:1}")
  local environment=(PATH="$debian_path" HOME="$game_home" DISPLAY="$DISPLAY"
    ALSA_CONFIG_PATH="$E2E_DIR/asound.conf")
  if ((${#xdg[@]})); then environment+=(XDG_DATA_HOME="${xdg[0]}"); fi
  e2e_start_command / env -i "${environment[@]}" tessora
  e2e_log "started 'tessora' with HOME=$game_home${xdg:+ XDG_DATA_HOME=${xdg[0]}}, process $E2E_GAME_PID"
}

# The runs: a name, HOME, XDG_DATA_HOME ("-" for unset), the data folder the game must
# run in, and what the folder holds before.
runs=(
  "fresh   $E2E_DIR/home-fresh  $E2E_DIR/xdg/data  $E2E_DIR/xdg/data/tessora     nothing"
  "older   $E2E_DIR/home-older  -                  $E2E_DIR/home-older/.local/share/tessora  older-datafile"
)
installed_dat=/usr/share/games/tessora/gamegfx.dat
highs_lines=(ANNA 9000 BEN 7000 CLARA 5000 DAN 3000 EVE 1000)

for run in "${runs[@]}"; do
  read -r name game_home xdg folder before <<<"$run"
  mkdir -p "$game_home"
  case $before in
    nothing)
      e2e_check "run '$name': XDG_DATA_HOME=$xdg, whose tessora folder does not exist yet"
      [[ ! -e $folder ]] || e2e_fail "$folder exists before the run" ;;
    older-datafile)
      e2e_check "run '$name': XDG_DATA_HOME unset; $folder holds a cut-short gamegfx.dat of an older install and a highs.dat"
      mkdir -p "$folder"
      head -c 4096 "$installed_dat" >"$folder/gamegfx.dat"
      printf '%s\n' "${highs_lines[@]}" >"$folder/highs.dat"
      cp "$folder/highs.dat" "$E2E_DIR/highs-$name.dat" ;;
  esac
  if [[ $xdg == - ]]; then start_installed "$game_home"; else start_installed "$game_home" "$xdg"; fi
  e2e_accept_dialog
  e2e_wait_until "the main menu" 15 e2e_is_menu
  menu_shot=$E2E_LAST_SHOT

  e2e_check "the installed game runs in $folder, with no arguments"
  exe=$(readlink "/proc/$E2E_GAME_PID/exe") || e2e_fail "cannot read the game's executable"
  [[ $exe == /usr/libexec/tessora/tessora ]] || e2e_fail "process $E2E_GAME_PID runs $exe, not /usr/libexec/tessora/tessora"
  cwd=$(readlink "/proc/$E2E_GAME_PID/cwd") || e2e_fail "cannot read the game's working directory"
  [[ $cwd == "$(readlink -f "$folder")" ]] || e2e_fail "the game runs in $cwd, not in $folder"
  argc=$(tr -cd '\0' <"/proc/$E2E_GAME_PID/cmdline" | wc -c)
  ((argc == 1)) || e2e_fail "the game got $((argc - 1)) arguments: $(tr '\0' ' ' <"/proc/$E2E_GAME_PID/cmdline")"
  e2e_ok "process $E2E_GAME_PID is $exe (the launcher handed over to it), in $cwd, no arguments"

  e2e_check "the menu's frame in the text colour ($menu_shot)"
  for point in "300 40" "93 60" "543 60" "300 92"; do
    read -r x y <<<"$point"
    rgb=$(e2e_pixel "$menu_shot" "$x" "$y")
    e2e_near "$rgb" "$E2E_TEXT_RGB" 6 || e2e_fail "pixel ($x, $y) is ($rgb), not near ($E2E_TEXT_RGB)"
    e2e_ok "($x, $y) is ($rgb)"
  done

  e2e_check "4 quits with exit status 0"
  e2e_hold 4 100
  e2e_wait_exit 10

  e2e_check "$folder holds the installed gamegfx.dat and nothing half-written"
  cmp -s "$folder/gamegfx.dat" "$installed_dat" || e2e_fail "$folder/gamegfx.dat is not the installed one"
  leftovers=$(find "$folder" -name 'gamegfx.dat.*')
  [[ -z $leftovers ]] || e2e_fail "temporary copies were left behind: $leftovers"
  if [[ $before == older-datafile ]]; then
    cmp -s "$folder/highs.dat" "$E2E_DIR/highs-$name.dat" || e2e_fail "the launcher or the game changed highs.dat"
    e2e_ok "gamegfx.dat replaced by the installed one, highs.dat as it was"
  else
    e2e_ok "gamegfx.dat copied in"
  fi
done

e2e_check "without HOME and XDG_DATA_HOME the launcher says why and does not start the game"
status=0
timeout 10 env -i PATH="$debian_path" tessora >"$E2E_DIR/nohome.out" 2>"$E2E_DIR/nohome.err" || status=$?
((status == 1)) || e2e_fail "the launcher's exit status is $status, expected 1"
grep -q 'HOME' "$E2E_DIR/nohome.err" || e2e_fail "no message about HOME: $(cat "$E2E_DIR/nohome.err")"
e2e_ok "exit status 1: $(cat "$E2E_DIR/nohome.err")"

# ------------------------------------------------------------------------ removing

e2e_check "apt-get removes the package and every file of it, then purges it"
apt remove "$package" >"$E2E_DIR/remove.log" 2>&1 ||
  e2e_fail "apt-get remove failed: $(log_tail "$E2E_DIR/remove.log")"
removed_state=$(package_state)
[[ $removed_state == not-installed || $removed_state == config-files ]] ||
  e2e_fail "after apt-get remove the package is '$removed_state'"
# apt-get knows a removed local package no more; dpkg purges what is left of it.
as_root dpkg --purge "$package" >"$E2E_DIR/purge.log" 2>&1 ||
  e2e_fail "dpkg --purge failed: $(log_tail "$E2E_DIR/purge.log")"
state=$(package_state)
[[ $state == not-installed ]] || e2e_fail "after apt-get purge the package is '$state'"
we_installed=0
for path in $wanted /usr/libexec/tessora /usr/share/games/tessora /usr/share/doc/tessora; do
  [[ ! -e $path ]] || e2e_fail "$path is still there"
done
found=$(PATH=$debian_path command -v tessora) || true
[[ -z $found ]] || e2e_fail "'tessora' is still on the PATH: $found"
e2e_ok "not installed (state after remove: $removed_state); its $(wc -l <<<"$wanted") files and its folders are gone, 'tessora' is no longer on the PATH"

e2e_check "what is left: the players' folders, and nothing else of the package"
for run in "${runs[@]}"; do
  read -r name game_home xdg folder before <<<"$run"
  [[ -f $folder/gamegfx.dat ]] || e2e_fail "$folder/gamegfx.dat went with the package"
done
[[ -f $E2E_DIR/home-older/.local/share/tessora/highs.dat ]] || e2e_fail "highs.dat went with the package"
left=$(find /usr /etc /opt /var/lib /var/games \( -name "$app_id*" -o -name "$package" -o -name "$package.*" \) \
  -print 2>/dev/null || true)
[[ -z $left ]] || e2e_fail "files of the package are left: $left"
e2e_log "left: $(cd "$E2E_DIR" && find home-fresh home-older xdg -type f | sort | tr '\n' ' ')"
e2e_ok "only the players' data folders and their high scores"
