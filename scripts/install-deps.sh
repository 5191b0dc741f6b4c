#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need, when missing.
# fonts-noto-mono is here as a desktop has it: fontconfig's monospace is then not the game's own font.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libxi-dev libgl-dev libegl-dev libgl1-mesa-dri libvorbis-dev zlib1g-dev libjpeg62-turbo-dev
  libcurl4-openssl-dev libfreetype-dev fonts-dejavu-core libmd-dev libcairo2-dev
  libfontconfig-dev fonts-dejavu-extra libcpp-httplib-dev cmark-gfm xdg-utils
  fonts-wqy-microhei fonts-noto-mono
  googletest libgtest-dev libgmock-dev xvfb xauth openbox twm icewm fvwm xdotool x11-utils imagemagick iproute2 iptables
  weston xwayland tigervnc-standalone-server x11-xserver-utils
  libfaketime  # the play-time test steps the game's wall clock with it
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || true
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
