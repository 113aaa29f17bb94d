#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it into a
# temporary root and checks it there: its name, its contents, that its
# desktop entry and AppStream metadata validate, and that verdalo-batch runs
# from it (version, a folder run, the filter and readable text).
# Usage: PackageTest.sh <build folder> <version>
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
deb=$work/out/verdalo_${version}-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work/out"; fail "no package named $(basename "$deb")"; }

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6 libxml2 libuchardet0; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

root=$work/root
dpkg -x "$deb" "$root"
for f in usr/bin/verdalo usr/bin/verdalo-batch usr/lib/verdalo/verdalo \
         usr/lib/verdalo/language/English.ini usr/share/applications/verdalo.desktop \
         usr/share/icons/hicolor/48x48/apps/verdalo.png usr/share/icons/hicolor/scalable/apps/verdalo.svg \
         usr/share/man/man1/verdalo-batch.1 usr/share/bash-completion/completions/verdalo-batch; do
  [ -e "$root/$f" ] || fail "package lacks /$f"
done
metainfo=$(find "$root/usr/share/metainfo" -name '*.metainfo.xml')
[ -n "$metainfo" ] || fail "package lacks AppStream metadata"
desktop-file-validate "$root/usr/share/applications/verdalo.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" > "$work/appstream.log" 2>&1 \
  || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
grep -q '<screenshot' "$metainfo" && grep -q '<content_rating' "$metainfo" || fail "metadata lacks screenshots or rating"
man -l "$root/usr/share/man/man1/verdalo-batch.1" 2>/dev/null | grep -q -- '--to-html' || fail "manual page lacks the options"

batch=$root/usr/bin/verdalo-batch
[ "$("$batch" --version)" = "verdalo-batch $version" ] || fail "--version: $("$batch" --version)"
mkdir "$work/site"
printf 'Hello<br>packaged   <b>world</b>' > "$work/site/page.htm"
"$batch" "$work/site" 2> "$work/run.log" || { cat "$work/run.log"; fail "folder run"; }
[ "$(cat "$work/site/page.txt")" = $'Hello\r\npackaged world\r' ] || fail "folder run wrote: $(od -c "$work/site/page.txt")"
"$batch" - < "$work/site/page.htm" | cmp - "$work/site/page.txt" || fail "filter output differs"
readable=$("$batch" --readable - < "$work/site/page.htm") || fail "readable filter"
[ "$readable" = $'Hello\r\npackaged world\r' ] || fail "readable filter wrote: $(printf %s "$readable" | od -c)"
echo "package $(basename "$deb") checked"
