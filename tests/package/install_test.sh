#!/bin/sh
# Builds the .deb, installs it on this machine, uses what it installed (the
# program, the manual page, the bash completion), removes it, and checks that
# nothing is left behind. Needs root and dpkg; skipped (77) otherwise.
set -eu
build=$1
[ "$(id -u)" -eq 0 ] || { echo "not root: skipped"; exit 77; }
command -v dpkg > /dev/null || { echo "no dpkg: skipped"; exit 77; }
if dpkg-query -W tarn > /dev/null 2>&1; then echo "a tarn package is already installed: skipped"; exit 77; fi

cmake --build "$build" --target tarn_runtime_libraries > /dev/null
(cd "$build" && cpack -G DEB > /dev/null)
deb=$(ls "$build"/tarn_*.deb | head -n 1)
dpkg-deb -f "$deb" Depends | grep -q libcurl || { echo "Depends names no libcurl: $(dpkg-deb -f "$deb" Depends)"; exit 1; }

files=$(mktemp)
trap 'dpkg --purge tarn > /dev/null 2>&1 || true; rm -f "$files"' EXIT
dpkg -i "$deb" > /dev/null
dpkg -L tarn > "$files"

out=$(/usr/bin/tarn version)
case "$out" in "tarn "*) ;; *) echo "tarn version printed: $out"; exit 1 ;; esac
MANPAGER=cat MANWIDTH=80 man tarn 2> /dev/null | grep -q "wishlists summary" || { echo "man tarn shows no command sections"; exit 1; }
words=$(bash -c '. /usr/share/bash-completion/completions/tarn; COMP_WORDS=(tarn wishl); COMP_CWORD=1; _tarn_complete; printf "%s\n" "${COMPREPLY[@]}" | sort -u')
[ "$words" = "wishlists" ] || { echo "bash completed: $words"; exit 1; }
[ -x /usr/lib/tarn/libtarn-charts.so ] || ls /usr/lib/tarn/ | grep -q charts || { echo "no chart module under /usr/lib/tarn"; exit 1; }

dpkg --purge tarn > /dev/null
left=0
while IFS= read -r path; do
  [ -f "$path" ] && { echo "left behind: $path"; left=1; }
done < "$files"
exit $left
