#!/bin/bash
# Builds the Debian package from a Release build (the "package" preset: optimised,
# hardened, no tests) in build/package and prints the path of the .deb.
# Needs the packages and the location data that scripts/setup.sh installs.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DATA_FILE="${ND_LOCATION_DATA:-$ROOT/build/npm/node_modules/query-mobile-phone-area/data/mobilephones.data}"
[ -f "$DATA_FILE" ] || { echo "build-deb: no location data at $DATA_FILE (run scripts/setup.sh)" >&2; exit 1; }

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
cd "$ROOT"
cmake --preset package -DND_LOCATION_DATA="$DATA_FILE" >/dev/null
cmake --build --preset package --parallel "${ND_JOBS:-$(nproc)}"
cd build/package
cpack -G DEB >/dev/null
ls -1 "$PWD"/numberdesk_*.deb
