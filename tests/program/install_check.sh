#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that the installed game starts from its desktop entry's folder.
set -euo pipefail
build="$1"
prefix="$(mktemp -d /tmp/lander-install-XXXXXX)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
for f in bin/lander share/lander/LOGO.DIZ share/applications/lander.desktop \
         share/man/man6/lander.6 share/icons/hicolor/64x64/apps/lander.png; do
  [ -s "$prefix/$f" ] || fail "missing $f"
done
desktop="$prefix/share/applications/lander.desktop"
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
path_line="$(sed -n 's/^Path=//p' "$desktop")"
[ "$exec_line" = "$prefix/bin/lander" ] || fail "Exec= is '$exec_line'"
[ -f "$path_line/LOGO.DIZ" ] || fail "Path= '$path_line' holds no LOGO.DIZ"
head -c 8 "$prefix/share/icons/hicolor/64x64/apps/lander.png" | od -An -tx1 | grep -q "89 50 4e 47" || fail "icon is no PNG"
if command -v man >/dev/null; then
  man -l "$prefix/share/man/man6/lander.6" 2>/dev/null | grep -q "REPLAY FORMAT" || fail "manual page does not render"
fi
"$exec_line" --version | grep -q '^lander ' || fail "--version"
# Started in its data folder, as the desktop entry does, the installed game
# shows its title and ends at the end of a replay.
replay="$prefix/title.replay"
printf 'lander-replay 1\n3 shot %s/title.png\n' "$prefix" > "$replay"
(cd "$path_line" && "$exec_line" --headless --allow-shot-paths --replay "$replay") || fail "the installed game did not end with 0"
[ -s "$prefix/title.png" ] || fail "no title picture"
echo "install check: passed"
