#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the screenshots need, when missing.
set -euo pipefail
PAKIETY=(qt6-base-dev qt6-base-dev-tools libgl-dev cmake g++ ninja-build libgtest-dev xvfb xauth trayer imagemagick)
BRAK=()
for p in "${PAKIETY[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || BRAK+=("$p")
done
if ((${#BRAK[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${BRAK[@]}"
fi
