#!/bin/sh
# Installs every Debian package the project needs to build, run and test.
# Safe to run any number of times: packages already present are left alone.
set -eu

PACKAGES="
  build-essential
  cmake
  pkg-config
  googletest
  libgtest-dev
  libx11-dev
  libxext-dev
  libxxf86vm-dev
  libxtst-dev
  librtaudio-dev
  libasound2-dev
  libminizip-dev
  zlib1g-dev
  xvfb
  xserver-xorg-core
  xserver-xorg-video-dummy
  xfonts-base
  xfonts-75dpi
  xfonts-100dpi
  x11-apps
  xclip
  xauth
  binutils-m68k-linux-gnu
  dasm
  python3
  mtools
  valgrind
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" != 0 ]; then
  SUDO="sudo"
fi
echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
