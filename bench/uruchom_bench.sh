#!/usr/bin/env bash
# Starts the built Wirmax in a fresh temporary folder on a free loopback port, runs
# WirmaxBench against it and stops the server by its pid with SIGTERM. Builds nothing.
#
#   bench/uruchom_bench.sh BUILD_DIR [further WirmaxBench options, e.g. --sekundy 3]
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "użycie: $0 KATALOG_BUDOWANIA [opcje WirmaxBench...]" >&2
    exit 2
fi
BIN=$(cd "$1/bin" && pwd)
shift
for plik in Wirmax WirmaxBench; do
    if [ ! -x "$BIN/$plik" ]; then
        echo "brak $BIN/$plik: najpierw zbuduj projekt" >&2
        exit 2
    fi
done

KATALOG=$(mktemp -d "${TMPDIR:-/tmp}/wirmax_bench.XXXXXX")
PID=""
sprzataj() {
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
        kill -TERM "$PID"
        for _ in $(seq 150); do
            kill -0 "$PID" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$PID" 2>/dev/null; then
            echo "serwer (pid $PID) nie zakończył się po SIGTERM, SIGKILL" >&2
            kill -KILL "$PID"
        fi
        wait "$PID" 2>/dev/null || true
        echo "serwer (pid $PID) zatrzymany"
    fi
    rm -rf "$KATALOG"
}
trap sprzataj EXIT

PORT=$("$BIN/WirmaxBench" --wolny-port)
printf '[OGOLNE]\r\nNUMER_PORTU_TCP_IP=%s\r\n' "$PORT" > "$KATALOG/Wirmax.ini"

START=$(date +%s%N)
# The subshell becomes the server through exec, so $! is the server's own pid.
(cd "$KATALOG" && QT_QPA_PLATFORM=offscreen exec "$BIN/Wirmax" --katalog "$KATALOG" >"$KATALOG/serwer.log" 2>&1) &
PID=$!

until (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; do
    if ! kill -0 "$PID" 2>/dev/null; then
        echo "serwer zakończył się przed otwarciem portu; jego wyjście:" >&2
        cat "$KATALOG/serwer.log" >&2
        PID=""
        exit 2
    fi
    if [ $(( ($(date +%s%N) - START) / 1000000 )) -gt 30000 ]; then
        echo "serwer nie otworzył portu $PORT w ciągu 30 s" >&2
        exit 2
    fi
    sleep 0.005
done
echo "Wirmax (pid $PID) przyjmuje połączenia na porcie $PORT po $(( ($(date +%s%N) - START) / 1000000 )) ms (pomiar skryptu)"

set +e
"$BIN/WirmaxBench" --host 127.0.0.1 --port "$PORT" --pid "$PID" "$@"
WYNIK=$?
set -e
exit $WYNIK
