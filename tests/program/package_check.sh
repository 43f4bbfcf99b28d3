#!/usr/bin/env bash
# Builds the Debian package from a clean copy of the source, lints it, unpacks it into a temporary root and starts the unpacked game from an empty folder.
# Usage: package_check.sh SOURCE_DIR BUILT_GAME
# BUILT_GAME is the build tree's game: its title picture, taken in data/, is
# what the unpacked game must show.
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
built_game="$2"
work="$(mktemp -d /tmp/lander-package-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }
for tool in dpkg-buildpackage dpkg-deb lintian appstreamcli desktop-file-validate mandoc; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/deps.sh test installs it)"
done

# A clean copy: what git knows (tracked and new, not ignored), else the tree
# without its build folders.
mkdir "$work/src"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
     while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
     tar --null -cf - -T -) | tar -xf - -C "$work/src"
else
  tar -C "$source_dir" --exclude=./build --exclude=./.git --exclude=./debian/build -cf - . | tar -xf - -C "$work/src"
fi

# The package: the game compiled once, no tests, no benchmarks.
log="$work/build.log"
(cd "$work/src" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL DEB_BUILD_OPTIONS="parallel=6" \
   dpkg-buildpackage -us -uc -b >"$log" 2>&1) || { tail -40 "$log" >&2; fail "dpkg-buildpackage failed"; }
if grep -q "Building CXX object tests/\|Building CXX object bench/" "$log"; then
  fail "the package build compiled tests or benchmarks"
fi
deb="$(ls "$work"/lander_*_*.deb)"
changes="$(ls "$work"/lander_*_*.changes)"

# lintian: no errors and no warnings (overrides carry their reasons).
lint="$(lintian --fail-on error,warning "$changes" 2>/dev/null)" || { echo "$lint" >&2; fail "lintian failed"; }
if grep -E '^[EW]: ' <<<"$lint" >&2; then fail "lintian reports errors or warnings"; fi

# What the package holds, where Debian keeps a game's parts.
contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for f in ./usr/games/lander ./usr/share/games/lander/LOGO.DIZ ./usr/share/applications/lander.desktop \
         ./usr/share/metainfo/lander.metainfo.xml ./usr/share/man/man6/lander.6.gz \
         ./usr/share/doc/lander/copyright ./usr/share/doc/lander/README.md.gz \
         ./usr/share/doc/lander/docs/design.md.gz ./usr/share/doc/lander/docs/formats.md.gz \
         ./usr/share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/lander.png; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done
# Every file the manual page's SEE ALSO names is one the package ships.
see_also="$(sed -n '/^\.SH SEE ALSO/,/^\.SH /p' "$source_dir/data/man/lander.6" | grep -o '/usr/[^ ]*' || true)"
[ -n "$see_also" ] || fail "the manual page's SEE ALSO names no file of the package"
for f in $see_also; do
  grep -qxF ".$f" <<<"$contents" || fail "the manual page's SEE ALSO names $f, which the package lacks"
done
root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/lander.desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=/usr/games/lander' "$root/usr/share/applications/lander.desktop" || fail "the desktop entry starts another program"
appstreamcli validate --no-net "$root/usr/share/metainfo/lander.metainfo.xml" >/dev/null ||
  fail "the metainfo is not valid: $(appstreamcli validate --no-net "$root/usr/share/metainfo/lander.metainfo.xml")"
lint="$(mandoc -Tlint "$root/usr/share/man/man6/lander.6.gz" 2>&1)" || { echo "$lint" >&2; fail "mandoc -Tlint finds fault with the manual page"; }
grep -q "^Files: cmake/Fonts.cmake" "$root/usr/share/doc/lander/copyright" || fail "the copyright file has no fonts stanza"

# The unpacked game, started from an empty folder, finds its LOGO.DIZ beside
# itself, shows the title the build tree's game shows in data/, and ends with 0.
printf 'lander-replay 1\n3 shot title.png\n' >"$work/title.replay"
mkdir "$work/empty" "$work/expected"
status=0
out="$(cd "$work/empty" && "$root/usr/games/lander" --headless --replay "$work/title.replay")" || status=$?
[ "$status" -eq 0 ] || fail "the unpacked game ended with $status: $out"
case "$out" in *"File not found"*) fail "the unpacked game did not find its LOGO.DIZ: $out" ;; esac
[ -s "$work/empty/title.png" ] || fail "the unpacked game took no title picture"
printf 'lander-replay 1\n3 shot %s\n' "$work/expected/title.png" >"$work/expected.replay"
(cd "$source_dir/data" && "$built_game" --headless --allow-shot-paths --replay "$work/expected.replay" >/dev/null 2>&1) &&
  [ -s "$work/expected/title.png" ] || fail "the build tree's game did not show its title"
cmp -s "$work/empty/title.png" "$work/expected/title.png" || fail "the unpacked game's title differs from the build tree's"

# The libretro core's package: the core in the multiarch libretro folder,
# its info file where RetroArch looks, and the core's entry points.
core_deb="$(ls "$work"/libretro-lander_*_*.deb)"
core_contents="$(dpkg-deb -c "$core_deb" | awk '{print $6}')"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
for f in "./usr/lib/$multiarch/libretro/lander_libretro.so" ./usr/share/libretro/info/lander_libretro.info \
         ./usr/share/doc/libretro-lander/copyright; do
  grep -qxF "$f" <<<"$core_contents" || fail "the core's package lacks $f"
done
dpkg-deb -x "$core_deb" "$root"
core="$root/usr/lib/$multiarch/libretro/lander_libretro.so"
exported="$(objdump -T "$core" | awk '$2 == "g" && $4 == ".text" {print $7}' | sort)"
for entry in retro_api_version retro_init retro_load_game retro_run retro_serialize retro_unserialize; do
  grep -qx "$entry" <<<"$exported" || fail "the core does not export $entry"
done
if grep -v '^retro_' <<<"$exported" | grep -q .; then
  fail "the core exports more than the frontend's interface: $(grep -v '^retro_' <<<"$exported" | head -5 | tr '\n' ' ')"
fi
grep -qx 'supported_extensions = "diz|txt"' "$root/usr/share/libretro/info/lander_libretro.info" ||
  fail "the core's info file names other extensions"

size="$(stat -c %s "$deb")"
echo "package check: passed ($(basename "$deb"), $size bytes; $(basename "$core_deb"))"
