#!/usr/bin/env bash
# Regenerates every picture of the README (docs/*.png) from the real program, run
# under xvfb against the demo's simulator and FTP server.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
ND_DEMO_DATA="$(mktemp -d)" exec "$ROOT/scripts/run.sh" numberdesk-screenshots "$ROOT/docs"
