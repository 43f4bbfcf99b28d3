#!/usr/bin/env bash
# Builds SDL2, libpng and libinih for 64-bit Windows, statically, from Debian's own
# source packages, into build/windows/deps. SDL2 is the version the Linux build
# links (libsdl2-dev), libpng the version of libpng-dev, libinih that of
# libinih-dev (or, where this release's archive no longer delivers its
# source, the one of Debian's current stable release); zlib is Debian's
# libz-mingw-w64-dev. The sources come through apt-get with a sources list and
# state folders of our own inside build/windows/apt: the system's apt
# configuration is never changed. A stamp names what was built, so a second run
# builds nothing.
# Usage: tools/windows_deps.sh OUT_DIR   (./windows passes build/windows)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)"
. "$root/tools/build.sh"
jobs="$lander_jobs"
triplet=x86_64-w64-mingw32
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
prefix="$out/deps"

source_of() {  # the source package and its version behind an installed binary package
  dpkg-query -W -f='${source:Package} ${source:Version}' "$1"
}
read -r sdl_pkg sdl_ver <<<"$(source_of libsdl2-dev)"
read -r png_pkg png_ver <<<"$(source_of libpng-dev)"
read -r inih_pkg inih_ver <<<"$(source_of libinih-dev)"
want="$sdl_pkg=$sdl_ver $png_pkg=$png_ver $inih_pkg=$inih_ver $(dpkg-query -W -f='${Package}=${Version} ' libz-mingw-w64-dev g++-mingw-w64-x86-64-posix)"
stamp="$prefix/.built"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi

# deb-src lines for the Debian archives the system already uses: every `deb`
# entry of sources.list and sources.list.d (one-line and deb822 forms) whose
# suite is this release's, with its keyring.
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
apt_dir="$out/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no")
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
            printf "deb-src %s%s %s %s\n", (key != "" ? "[signed-by=" key "] " : ""), u[i], s[j], comps
        types = ""; enabled = ""; key = ""; comps = ""; nu = 0; ns = 0
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      {
        field = tolower($1); sub(/:$/, "", field); $1 = ""; sub(/^[[:space:]]+/, "")
        if (field == "types") types = $0
        else if (field == "enabled") enabled = tolower($0)
        else if (field == "signed-by") key = $0
        else if (field == "components") comps = $0
        else if (field == "uris") nu = split($0, u, /[[:space:]]+/)
        else if (field == "suites") ns = split($0, s, /[[:space:]]+/)
      }
      END { flush() }' "$f"
  done
} | awk -v c="$codename" '{
    # the suite is the first field after the options and the URI
    n = 2; if ($2 ~ /^\[/) { while ($n !~ /\]$/) n++; n++ }
    if ($(n + 1) == c || index($(n + 1), c "-") == 1) print
  }' | sort -u > "$apt_dir/sources.list"
if [ ! -s "$apt_dir/sources.list" ]; then
  echo "windows: no Debian archive for '$codename' in /etc/apt: cannot fetch the source packages" >&2
  exit 1
fi
apt_private=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
             -o APT::Sandbox::User=root -qq)
src="$out/src"
fresh=0  # whether this run has read the indexes
update_indexes() {
  [ -f "$apt_dir/lists/.updated" ] && [ "${1:-}" != again ] && return 0
  [ "$fresh" = 1 ] && return 0
  echo "windows: reading the source indexes of $(wc -l < "$apt_dir/sources.list") archive(s)" >&2
  apt-get "${apt_private[@]}" update
  touch "$apt_dir/lists/.updated"
  fresh=1
}
fetch() {  # fetch PACKAGE VERSION: unpacks into src/PACKAGE-VERSION once; false when it cannot
  local dir="$src/$1-$2"
  [ -d "$dir" ] && return 0
  update_indexes
  rm -rf "$src/tmp" && mkdir -p "$src/tmp"
  echo "windows: fetching the source package $1 $2" >&2
  # Indexes kept from an earlier run may name files the archive has dropped since.
  if ! (cd "$src/tmp" && apt-get "${apt_private[@]}" source "$1=$2" >/dev/null); then
    [ "$fresh" = 1 ] && { rm -rf "$src/tmp"; return 1; }
    update_indexes again
    rm -rf "$src/tmp" && mkdir -p "$src/tmp"
    (cd "$src/tmp" && apt-get "${apt_private[@]}" source "$1=$2" >/dev/null) || { rm -rf "$src/tmp"; return 1; }
  fi
  local unpacked
  unpacked="$(find "$src/tmp" -mindepth 1 -maxdepth 1 -type d | head -1)"
  [ -n "$unpacked" ] || { echo "windows: apt-get source $1=$2 unpacked nothing" >&2; exit 1; }
  mv "$unpacked" "$dir"
  rm -rf "$src/tmp"
}
available() {  # the versions of a source package the archives offer, newest first
  update_indexes
  apt-cache "${apt_private[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -u -r -V
}
# SDL2 must be the Linux build's own version: the window behaves the same.
if [ ! -d "$src/$sdl_pkg-$sdl_ver" ] && ! { available "$sdl_pkg" | grep -qxF "$sdl_ver" && fetch "$sdl_pkg" "$sdl_ver"; }; then
  echo "windows: cannot fetch $sdl_pkg $sdl_ver, the version libsdl2-dev has here;" \
       "update libsdl2-dev (apt-get install libsdl2-dev) and run again" >&2
  exit 1
fi
# libpng: the installed version when the archives still have it, else the
# newest of this release they can deliver (a security update of the same libpng).
if [ ! -d "$src/$png_pkg-$png_ver" ]; then
  found=""
  for v in "$png_ver" $(available "$png_pkg"); do
    if fetch "$png_pkg" "$v" 2>/dev/null; then found="$v"; break; fi
  done
  [ -n "$found" ] || { echo "windows: cannot fetch any version of $png_pkg" >&2; exit 1; }
  png_ver="$found"
fi
# libinih: the installed version's source when this release's archives
# still deliver it, else the newest that Debian's current stable release
# delivers, through a second private list of the same archive (the parser is
# one C file whose behaviour the game's own line reader pins down).
if [ ! -d "$src/$inih_pkg-$inih_ver" ] && ! fetch "$inih_pkg" "$inih_ver" 2>/dev/null; then
  stable_dir="$out/apt-stable"
  mkdir -p "$stable_dir/lists/partial" "$stable_dir/cache/archives/partial"
  awk -v c="$codename" 'index($0, " " c " ") { sub(" " c " ", " stable "); print; exit }' \
    "$apt_dir/sources.list" > "$stable_dir/sources.list"
  stable=(-o "Dir::Etc::SourceList=$stable_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$stable_dir/lists" -o "Dir::Cache=$stable_dir/cache"
          -o APT::Sandbox::User=root -qq)
  found=""
  if [ -s "$stable_dir/sources.list" ] && apt-get "${stable[@]}" update; then
    for v in $(apt-cache "${stable[@]}" showsrc "$inih_pkg" | sed -n 's/^Version: //p' | sort -u -r -V); do
      [ -d "$src/$inih_pkg-$v" ] && { found="$v"; break; }
      rm -rf "$src/tmp" && mkdir -p "$src/tmp"
      if (cd "$src/tmp" && apt-get "${stable[@]}" source "$inih_pkg=$v" >/dev/null 2>&1); then
        mv "$(find "$src/tmp" -mindepth 1 -maxdepth 1 -type d | head -1)" "$src/$inih_pkg-$v"
        rm -rf "$src/tmp"
        found="$v"; break
      fi
    done
  fi
  [ -n "$found" ] || { echo "windows: cannot fetch any version of $inih_pkg" >&2; exit 1; }
  inih_ver="$found"
fi
rm -rf "$prefix" "$out/deps-build"
mkdir -p "$prefix"
cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DLANDER_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib)
start=$SECONDS
echo "windows: building SDL2 $sdl_ver for $triplet" >&2
cmake -S "$src/$sdl_pkg-$sdl_ver" -B "$out/deps-build/sdl2" "${cross[@]}" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_STATIC_PIC=OFF >"$out/deps-build-sdl2.log" 2>&1 \
  || { tail -30 "$out/deps-build-sdl2.log" >&2; exit 1; }
cmake --build "$out/deps-build/sdl2" -j"$jobs" >>"$out/deps-build-sdl2.log" 2>&1 \
  && cmake --install "$out/deps-build/sdl2" >>"$out/deps-build-sdl2.log" 2>&1 \
  || { tail -30 "$out/deps-build-sdl2.log" >&2; exit 1; }

echo "windows: building libpng $png_ver for $triplet" >&2
cmake -S "$src/$png_pkg-$png_ver" -B "$out/deps-build/png" "${cross[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
  -DZLIB_INCLUDE_DIR=/usr/$triplet/include -DZLIB_LIBRARY=/usr/$triplet/lib/libz.a >"$out/deps-build-png.log" 2>&1 \
  || { tail -30 "$out/deps-build-png.log" >&2; exit 1; }
cmake --build "$out/deps-build/png" -j"$jobs" >>"$out/deps-build-png.log" 2>&1 \
  && cmake --install "$out/deps-build/png" >>"$out/deps-build-png.log" 2>&1 \
  || { tail -30 "$out/deps-build-png.log" >&2; exit 1; }

echo "windows: building libinih $inih_ver for $triplet" >&2
mkdir -p "$out/deps-build/inih" "$prefix/include" "$prefix/lib"
$triplet-gcc-posix -O2 -c "$src/$inih_pkg-$inih_ver/ini.c" -o "$out/deps-build/inih/ini.o"
$triplet-ar rcs "$prefix/lib/libinih.a" "$out/deps-build/inih/ini.o"
cp "$src/$inih_pkg-$inih_ver/ini.h" "$prefix/include/"

# The licences of what is linked in, for the player's archive.
mkdir -p "$prefix/licences"
cp "$src/$sdl_pkg-$sdl_ver/LICENSE.txt" "$prefix/licences/SDL2-LICENSE.txt"
cp "$src/$sdl_pkg-$sdl_ver/debian/copyright" "$prefix/licences/SDL2-copyright.txt"
cp "$src/$png_pkg-$png_ver/LICENSE" "$prefix/licences/libpng-LICENSE.txt"
cp "$src/$png_pkg-$png_ver/debian/copyright" "$prefix/licences/libpng-copyright.txt"
cp "$src/$inih_pkg-$inih_ver/LICENSE.txt" "$prefix/licences/libinih-LICENSE.txt"
cp "$src/$inih_pkg-$inih_ver/debian/copyright" "$prefix/licences/libinih-copyright.txt"
rm -rf "$out/deps-build"
echo "windows: SDL2, libpng and libinih built in $((SECONDS - start)) s" >&2
echo "SDL2 $sdl_ver (Debian source package $sdl_pkg), libpng $png_ver ($png_pkg), libinih $inih_ver ($inih_pkg), zlib $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev) (libz-mingw-w64-dev)" > "$prefix/versions.txt"
echo "$want" > "$stamp"
