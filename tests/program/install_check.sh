#!/usr/bin/env bash
# Installs the build into a fresh prefix, moves the prefix elsewhere, and checks that the installed game starts from another folder and finds its title text.
# Usage: install_check.sh BUILD                  a tree built in full (cmake --build)
#        install_check.sh --play SOURCE BUILD    the newcomer's way: BUILD made by SOURCE's ./play
#                                                (kept between runs), then the README's install
set -euo pipefail
fail() { echo "install check: $*" >&2; exit 1; }
work="$(mktemp -d /tmp/lander-install-XXXXXX)"
trap 'rm -rf "$work"' EXIT

if [ "$1" = --play ]; then
  source_dir="$2"; build="$3"
  # Exactly what a reader types first; --version ends the game at once. The
  # icons of an earlier run are taken away: this ./play must draw them.
  rm -rf "$build/icons"
  LANDER_PLAY_BUILD="$build" "$source_dir/play" --version >"$work/play.out" 2>&1 ||
    { cat "$work/play.out" >&2; fail "./play did not build and start the game"; }
  grep -q '^lander ' "$work/play.out" || fail "./play --version said: $(cat "$work/play.out")"
  # Then the README's install, into an empty prefix.
  cmake --install "$build" --prefix "$work/prefix" >"$work/install.out" 2>&1 ||
    fail "cmake --install after ./play failed: $(cat "$work/install.out")"

  # A tree built in part (an icon gone) is refused before anything is
  # copied, with the command that builds the rest.
  icon="$build/icons/48x48/lander.png"
  mv "$icon" "$work/icon.png"
  status=0
  cmake --install "$build" --prefix "$work/partial" >"$work/partial.out" 2>&1 || status=$?
  mv "$work/icon.png" "$icon"
  [ "$status" -ne 0 ] || fail "cmake --install of a tree without its icons succeeded"
  grep -qF "cmake --build $build" "$work/partial.out" || fail "no word of what to build: $(cat "$work/partial.out")"
  grep -qF "$icon" "$work/partial.out" || fail "the missing icon is not named: $(cat "$work/partial.out")"
  if [ -e "$work/partial" ]; then fail "a half install was left: $(cd "$work/partial" && find . | head)"; fi

  # Names given to ./play mean the folder where it was typed, in every form
  # the game takes: shortened, with =, and --config too. Nothing lands in
  # the project's own folders (a name taken from data/ would: ../x is the
  # project's x).
  mkdir -p "$work/player/here"
  printf 'lander-replay 1\n0 key " "\n0 key "y"\n0 key Enter\n0 key " "\n20 key Esc\n0 key "n"\n0 key Enter\n' \
    > "$work/player/here/t.replay"
  trace_name="lander-install-check-$$.trace"
  (cd "$work/player/here" &&
     LANDER_PLAY_BUILD="$build" "$source_dir/play" --headless --replay t.replay --tra "../$trace_name" --rec=out.rec &&
     LANDER_PLAY_BUILD="$build" "$source_dir/play" --conf=my.conf --write-config &&
     LANDER_PLAY_BUILD="$build" "$source_dir/play" --config my.conf --headless --replay t.replay) \
    >"$work/play-names.out" 2>&1 || fail "./play with relative names: $(cat "$work/play-names.out")"
  if [ -e "$source_dir/$trace_name" ]; then rm -f "$source_dir/$trace_name"; fail "./play wrote the trace into the project"; fi
  head -c 1 "$work/player/$trace_name" | grep -q '{' || fail "./play --tra ../$trace_name wrote no trace where it was typed"
  [ -s "$work/player/here/out.rec" ] || fail "./play --rec=out.rec wrote no record where it was typed"
  [ -s "$work/player/here/my.conf" ] || fail "./play --conf=my.conf --write-config wrote no file where it was typed"
  grep -qF "written to $work/player/here/my.conf" "$work/play-names.out" || fail "./play named: $(cat "$work/play-names.out")"
  for f in my.conf out.rec; do
    if [ -e "$source_dir/data/$f" ]; then rm -f "$source_dir/data/$f"; fail "./play wrote data/$f"; fi
  done
else
  build="$1"
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
fi

desktop="$work/prefix/share/applications/lander.desktop"
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
[ "$exec_line" = "$work/prefix/bin/lander" ] || fail "Exec= is '$exec_line'"
# The desktop files belong under the data root; the game's data sits in its
# data folder; a prefix moved as a whole keeps working.
mv "$work/prefix" "$work/moved"
prefix="$work/moved"
libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")"
for f in bin/lander share/lander/LOGO.DIZ share/applications/lander.desktop \
         share/metainfo/lander.metainfo.xml share/man/man6/lander.6 \
         "${libdir:-lib}/libretro/lander_libretro.so" share/libretro/info/lander_libretro.info; do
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

# title PROGRAM NAME: PROGRAM started headless in an empty folder of its own,
# to the end of a replay that takes the title's picture, must end with 0;
# its picture is NAME/title.png, its words NAME.out.
printf 'lander-replay 1\n3 shot title.png\n' > "$work/title.replay"
title() {
  mkdir "$work/$2"
  (cd "$work/$2" && "$1" --headless --replay "$work/title.replay") >"$work/$2.out" ||
    fail "$2: the game did not end with 0"
}
not_found="$(printf '\nFile not found in module LANDER   at address 1000:0350')"

# The installed game reads LOGO.DIZ from its data folder.
title "$prefix/bin/lander" installed
if grep -q "File not found" "$work/installed.out"; then fail "the installed game did not find LOGO.DIZ: $(cat "$work/installed.out")"; fi
[ -s "$work/installed/title.png" ] || fail "no title picture"
# No output may be the installed title file: refused, and the file unchanged.
logo_before="$(sha256sum "$prefix/share/lander/LOGO.DIZ")"
mkdir "$work/over-title"
status=0
(cd "$work/over-title" && "$prefix/bin/lander" --headless --replay "$work/title.replay" \
   --trace "$prefix/share/lander/LOGO.DIZ") >"$work/over-title.out" 2>&1 || status=$?
[ "$status" = 2 ] || fail "an output over the installed LOGO.DIZ ended with $status: $(cat "$work/over-title.out")"
grep -qF "the title file $prefix/share/lander/LOGO.DIZ are the same file" "$work/over-title.out" ||
  fail "an output over the installed LOGO.DIZ said: $(cat "$work/over-title.out")"
[ "$(sha256sum "$prefix/share/lander/LOGO.DIZ")" = "$logo_before" ] || fail "the installed LOGO.DIZ was changed"
# The game in its build folder reads the source tree's, the same title.
title "$build/lander" built
cmp -s "$work/installed/title.png" "$work/built/title.png" ||
  fail "the build folder's game did not show the title: $(cat "$work/built.out")"
# Nothing else looks into the sources: not the installed game without its
# own copy, not the build's game copied out of its folder. Both say the
# game's own words for a missing title file.
rm "$prefix/share/lander/LOGO.DIZ"
title "$prefix/bin/lander" installed-without
[ "$(cat "$work/installed-without.out")" = "$not_found" ] ||
  fail "the installed game without its LOGO.DIZ said: $(cat "$work/installed-without.out")"
mkdir "$work/copy"
cp "$build/lander" "$work/copy/lander"
title "$work/copy/lander" copied
[ "$(cat "$work/copied.out")" = "$not_found" ] || fail "a copy of the build's game said: $(cat "$work/copied.out")"
echo "install check: passed"
