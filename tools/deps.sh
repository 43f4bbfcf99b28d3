#!/usr/bin/env bash
# Installs the Debian packages the game needs, only when some are missing.
# Usage: tools/deps.sh play|test|bench|web|windows
set -euo pipefail

# retroarch-dev: libretro.h, the frontends' interface the libretro core is built on.
need=(cmake g++ make pkg-config libsdl2-dev libasound2-dev libpng-dev zlib1g-dev libinih-dev console-data console-setup-linux
      retroarch-dev)
case "${1:-play}" in
  test) need+=(libgtest-dev googletest xvfb xdotool x11-apps x11-utils clang libclang-rt-14-dev
               build-essential dpkg-dev debhelper fakeroot lintian appstream desktop-file-utils mandoc openbox
               emscripten python3 nodejs chromium firefox-esr webkit2gtk-driver python3-websocket python3-pil
               icoutils retroarch dbus) ;;
  web) need+=(emscripten python3) ;;
  bench) need+=(libbenchmark-dev xvfb xdotool libx11-dev libxext-dev libxtst-dev
                emscripten python3 chromium python3-websocket) ;;
  # The Windows build: Debian's cross compilers (the -posix ones, whose C++
  # runtime has std::thread), zlib for the target, SDL2's and libpng's source
  # packages to build for it (dpkg-dev unpacks them), Wine to run the result,
  # and zip for the player's archive.
  windows) need+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                  libz-mingw-w64-dev dpkg-dev zip wine wine64) ;;
esac

missing=()
for p in "${need[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
