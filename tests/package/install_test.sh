#!/bin/sh
# Builds the .deb and its -dbgsym package, checks them with lintian and by
# their contents (programs stripped, their debug information found by build
# ID), installs the .deb on this machine, uses what it installed (the program,
# the manual page, the bash completion), removes it, and checks that nothing
# is left behind. Needs root and dpkg; skipped (77) otherwise.
set -eu
build=$1
# dpkg runs ldconfig and start-stop-daemon from the system directories,
# which a minimal environment may leave out of PATH.
PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
[ "$(id -u)" -eq 0 ] || { echo "not root: skipped"; exit 77; }
command -v dpkg > /dev/null || { echo "no dpkg: skipped"; exit 77; }
if dpkg-query -W tarn > /dev/null 2>&1; then echo "a tarn package is already installed: skipped"; exit 77; fi
fail() { echo "$*"; exit 1; }

cmake --build "$build" --target tarn_package_contents > /dev/null
rm -f "$build"/tarn_*.deb "$build"/tarn-dbgsym_*.ddeb
(cd "$build" && cpack -G DEB > /dev/null)
deb=$(ls "$build"/tarn_*.deb | head -n 1)
ddeb=$(ls "$build"/tarn-dbgsym_*.ddeb | head -n 1)
dpkg-deb -f "$deb" Depends | grep -q libcurl || fail "Depends names no libcurl: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Recommends | grep -q bash-completion || fail "Recommends names no bash-completion"
dpkg-deb -f "$deb" Description | sed -n 2p | grep -q . || fail "the description has no long text"
version=$(dpkg-deb -f "$deb" Version)
[ "$(dpkg-deb -f "$ddeb" Version)" = "$version" ] || fail "the dbgsym package's version differs"

# lintian finds no errors (what else it says is printed).
command -v lintian > /dev/null || fail "lintian is missing (scripts/debian-packages-test.txt)"
report=$(lintian --tag-display-limit 0 "$deb" "$ddeb" 2>&1) || true
[ -z "$report" ] || echo "$report"
! echo "$report" | grep -q '^E: ' || fail "lintian reports errors"

# Each program of the package is stripped, and its debug information is in
# the dbgsym package under its build ID.
tree=$(mktemp -d)
files=$(mktemp)
trap 'dpkg --purge tarn > /dev/null 2>&1 || true; rm -rf "$files" "$tree"' EXIT
dpkg-deb -x "$deb" "$tree/deb"
dpkg-deb -x "$ddeb" "$tree/ddeb"
for program in "$tree/deb/usr/bin/tarn" "$tree"/deb/usr/lib/tarn/*.so; do
  readelf -S "$program" | grep -q '\.debug_info' && fail "$program keeps its debug information"
  readelf -S "$program" | grep -q '\.symtab' && fail "$program keeps its symbol table"
  id=$(readelf -n "$program" | sed -n 's/.*Build ID: *//p')
  [ -n "$id" ] || fail "$program has no build ID"
  debug="$tree/ddeb/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug"
  [ -f "$debug" ] || fail "no debug file for $program (build ID $id)"
  readelf -S "$debug" | grep -q '\.debug_info' || fail "$debug holds no debug information"
done

dpkg -i "$deb" > /dev/null
dpkg -L tarn > "$files"

# The version the package carries is the one the program prints, followed by
# the source revision.
out=$(/usr/bin/tarn version)
case "$out" in "tarn $version" | "tarn $version+"*) ;; *) fail "tarn version printed: $out (package $version)" ;; esac
MANPAGER=cat MANWIDTH=80 man tarn 2> /dev/null | grep -q "wishlists summary" || fail "man tarn shows no command sections"
words=$(bash -c '. /usr/share/bash-completion/completions/tarn; COMP_WORDS=(tarn wishl); COMP_CWORD=1; _tarn_complete; printf "%s\n" "${COMPREPLY[@]}" | sort -u')
[ "$words" = "wishlists" ] || fail "bash completed: $words"
[ -x /usr/lib/tarn/libtarn-charts.so ] || ls /usr/lib/tarn/ | grep -q charts || fail "no chart module under /usr/lib/tarn"

dpkg --purge tarn > /dev/null
left=0
while IFS= read -r path; do
  [ -f "$path" ] && { echo "left behind: $path"; left=1; }
done < "$files"
exit $left
