#!/usr/bin/env bash
# Installs what is missing, builds, and starts Wirmax on the printer simulator in a
# ready program folder (default: ./wirmax-dane). With a display the traffic window
# is shown; without one the server runs headless. Extra options go to Wirmax.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/pakiety.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target Wirmax WirmaxKlient Merkon
KATALOG="${WIRMAX_KATALOG:-$PWD/wirmax-dane}"
mkdir -p "$KATALOG"
if [ ! -f "$KATALOG/Wirmax.ini" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  # First start with a display: show the traffic window.
  printf '[OGOLNE]\r\nLOGUJ_KOMUNIKACJE=T\r\n' > "$KATALOG/Wirmax.ini"
fi
echo "Wirmax: folder programu $KATALOG, port z $KATALOG/Wirmax.ini (domyślnie 9200)"
cd "$KATALOG"
exec "$OLDPWD/build/bin/Wirmax" --katalog "$KATALOG" "$@"
