#!/usr/bin/env bash
# Runs the screenshot test of the okno suite under a virtual X server, with
# trayer as the notification area, and leaves the PNG files in the build folder.
# Exit 77 (skipped) when Xvfb is not installed.
set -u
TEST_BIN="$1"
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (scripts/pakiety.sh installs xvfb, xauth and trayer)"
  exit 77
fi
TMP=$(mktemp -d)
XVFB_PID=""
TRAYER_PID=""
sprzatnij() {
  [ -n "$TRAYER_PID" ] && kill "$TRAYER_PID" 2>/dev/null && wait "$TRAYER_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$TMP"
}
trap sprzatnij EXIT

# -displayfd picks a free display number and reports it once the server is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$TMP/ekran" 2>"$TMP/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 1 100); do
  [ -s "$TMP/ekran" ] && break
  kill -0 "$XVFB_PID" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$TMP/ekran" ]; then
  echo "Xvfb did not start:"; cat "$TMP/xvfb.log"
  exit 1
fi
export DISPLAY=":$(head -n1 "$TMP/ekran")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

if command -v trayer >/dev/null 2>&1; then
  trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 \
    --transparent false --tint 0xd0d0d0 >"$TMP/trayer.log" 2>&1 &
  TRAYER_PID=$!
  export WIRMAX_ZRZUT_ZASOBNIK=1
else
  echo "trayer is not installed: the window is shot without a notification area"
  export WIRMAX_ZRZUT_ZASOBNIK=0
fi

"$TEST_BIN" --gtest_filter='Ekran.*:UkladOkna.*'
