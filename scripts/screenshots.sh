#!/usr/bin/env bash
# Regenerates every picture of the README from the real program, run under xvfb against
# the demo's simulator and FTP server: docs/*.png at the normal scale and
# docs/scale-150/*.png with QT_SCALE_FACTOR=1.5 (every text must still show whole).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
ND_SKIP_SETUP="${ND_SKIP_SETUP:-}" ND_DEMO_DATA="$(mktemp -d)" QT_SCALE_FACTOR=1 \
    "$ROOT/scripts/run.sh" numberdesk-screenshots "$ROOT/docs"
ND_SKIP_SETUP=1 ND_DEMO_DATA="$(mktemp -d)" QT_SCALE_FACTOR=1.5 ND_XVFB_SCREEN=1920x1536x24 \
    "$ROOT/scripts/run.sh" numberdesk-screenshots "$ROOT/docs/scale-150"
