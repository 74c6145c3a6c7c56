#!/usr/bin/env bash
# The demo: builds everything (scripts/setup.sh), starts a local FTP server and the local
# service host, points the client's config.ini at them, starts the client and prints the
# demo account. The servers stop when the client exits.
#
#   scripts/run.sh            ND_BUILD_DIR=... picks another build folder,
#                             ND_SKIP_SETUP=1 uses the build as it is
#   scripts/run.sh PROGRAM ARGS...   runs another program of the build folder against the
#                             same servers instead of the client (the screenshot taker)
#   ND_XVFB_SCREEN=WxHxD      the screen of xvfb-run when there is no display
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ND_BUILD_DIR:-$ROOT/build/default}"
BIN="$BUILD/bin"
DATA="${ND_DEMO_DATA:-$BUILD/demo-data}"
HOST=127.0.0.1

if [ -z "${ND_SKIP_SETUP:-}" ]; then
    "$ROOT/scripts/setup.sh"
fi

# A free loopback port, preferring the given one.
free_port() {
    /usr/bin/python3 - "$1" <<'PY'
import socket, sys
want = int(sys.argv[1])
for port in (want, 0):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
        print(s.getsockname()[1])
        break
    except OSError:
        pass
    finally:
        s.close()
PY
}

PIDS=()
stop_servers() {
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap stop_servers EXIT INT TERM

mkdir -p "$DATA/ftp"
LOGS="$DATA/logs"
mkdir -p "$LOGS"

FTP_PORT="$(free_port 2121)"
/usr/bin/python3 -m pyftpdlib -i "$HOST" -p "$FTP_PORT" -u admin -P kelmo4071 -d "$DATA/ftp" -w \
    >"$LOGS/ftp.log" 2>&1 &
PIDS+=($!)

SERVICE_PORT="$(free_port 2009)"
BALANCE_PORT="$(free_port 2010)"
HTTP_PORT="$(free_port 8080)"
DB_ARGS=()
[ -f "$BIN/param.dat" ] && DB_ARGS=(--db "$BIN/param.dat")
"$BIN/numberdesk-service-sim" --host "$HOST" --port "$SERVICE_PORT" --balance-port "$BALANCE_PORT" \
    --http-port "$HTTP_PORT" --data "$DATA" "${DB_ARGS[@]}" >"$LOGS/service.log" 2>&1 &
PIDS+=($!)

for _ in $(seq 1 100); do
    grep -q '^ready$' "$LOGS/service.log" 2>/dev/null && break
    if ! kill -0 "${PIDS[-1]}" 2>/dev/null; then
        echo "run: the service host did not start:" >&2
        cat "$LOGS/service.log" >&2
        exit 1
    fi
    sleep 0.1
done

# A first demo starts from the default config.ini of an installed copy.
if [ ! -f "$BIN/config.ini" ] && [ -f "$BUILD/packaging/config.ini" ]; then
    cp "$BUILD/packaging/config.ini" "$BIN/config.ini"
fi

# config.ini beside the program (GBK): only the section "service" is rewritten, the
# program's own sections stay as they are.
/usr/bin/python3 - "$BIN/config.ini" "$HOST" "$SERVICE_PORT" "$BALANCE_PORT" "$HTTP_PORT" "$FTP_PORT" <<'PY'
import os, sys
path, host, port, balance, http, ftp = sys.argv[1:]
text = open(path, encoding="gbk").read() if os.path.exists(path) else ""
lines, out, skipping = text.splitlines(), [], False
for line in lines:
    stripped = line.strip()
    if stripped.startswith("[") and stripped.endswith("]"):
        skipping = stripped[1:-1].strip().lower() == "service"
    if not skipping:
        out.append(line)
while out and not out[-1].strip():
    out.pop()
if out:
    out.append("")
out += ["[service]", "host=" + host, "port=" + port, "balanceport=" + balance, "httpport=" + http,
        "ftpport=" + ftp]
with open(path, "w", encoding="gbk", newline="\r\n") as f:
    f.write("\n".join(out) + "\n")
PY

echo "run: FTP server      $HOST:$FTP_PORT (root $DATA/ftp)"
echo "run: service host    $HOST:$SERVICE_PORT, balance $BALANCE_PORT, HTTP $HTTP_PORT (log $LOGS/service.log)"
grep -E '^(location data|demo account):' "$LOGS/service.log" | sed 's/^/run: /'

export QTWEBENGINE_DISABLE_SANDBOX=1
CLIENT=(./numberdesk)
[ $# -gt 0 ] && CLIENT=("./$1" "${@:2}")
status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run: no display found; starting the client under xvfb-run"
    (cd "$BIN" && xvfb-run -a -s "-screen 0 ${ND_XVFB_SCREEN:-1280x1024x24}" "${CLIENT[@]}") || status=$?
else
    (cd "$BIN" && "${CLIENT[@]}") || status=$?
fi
echo "run: client ended; stopping the servers"
exit "$status"
