#!/usr/bin/env bash
# Installs the Debian packages the game needs, only when some are missing.
# Usage: tools/deps.sh play|test|bench|web
set -euo pipefail

need=(cmake g++ make pkg-config libsdl2-dev libasound2-dev libpng-dev zlib1g-dev libinih-dev console-data console-setup-linux)
case "${1:-play}" in
  test) need+=(libgtest-dev googletest xvfb xdotool x11-apps x11-utils clang libclang-rt-14-dev
               build-essential dpkg-dev debhelper fakeroot lintian appstream desktop-file-utils mandoc
               emscripten python3 chromium python3-websocket python3-pil) ;;
  web) need+=(emscripten python3) ;;
  bench) need+=(libbenchmark-dev xvfb xdotool) ;;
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
