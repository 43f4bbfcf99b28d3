#!/usr/bin/env bash
# Installs the build into a fresh prefix, moves the prefix elsewhere, and checks that the installed game starts from another folder and finds its title text.
set -euo pipefail
build="$1"
work="$(mktemp -d /tmp/lander-install-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
desktop="$work/prefix/share/applications/lander.desktop"
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
[ "$exec_line" = "$work/prefix/bin/lander" ] || fail "Exec= is '$exec_line'"
# The desktop files belong under the data root; the game's data sits in its
# data folder; a prefix moved as a whole keeps working.
mv "$work/prefix" "$work/moved"
prefix="$work/moved"
for f in bin/lander share/lander/LOGO.DIZ share/applications/lander.desktop \
         share/metainfo/lander.metainfo.xml share/man/man6/lander.6; do
  [ -s "$prefix/$f" ] || fail "missing $f"
done
for size in 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/lander.png"
  [ -s "$icon" ] || fail "missing the ${size}x${size} icon"
  # PNG signature, then IHDR: width, height, bit depth 8, colour type 6 (RGBA).
  header="$(head -c 26 "$icon" | od -An -v -tx1 | tr -d ' \n')"
  want="89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size")0806"
  [ "$header" = "$want" ] || fail "the ${size}x${size} icon is no ${size}x${size} RGBA PNG"
done
if command -v man >/dev/null; then
  man -l "$prefix/share/man/man6/lander.6" 2>/dev/null | grep -q "REPLAY FORMAT" || fail "manual page does not render"
fi
"$prefix/bin/lander" --version | grep -q '^lander ' || fail "--version"
# Started in an empty folder, the installed game reads LOGO.DIZ from its data
# folder, shows its title and ends at the end of a replay.
mkdir "$work/elsewhere"
printf 'lander-replay 1\n3 shot title.png\n' > "$work/title.replay"
out="$(cd "$work/elsewhere" && "$prefix/bin/lander" --headless --replay "$work/title.replay")" ||
  fail "the installed game did not end with 0"
case "$out" in *"File not found"*) fail "the installed game did not find LOGO.DIZ: $out" ;; esac
[ -s "$work/elsewhere/title.png" ] || fail "no title picture"
echo "install check: passed"
