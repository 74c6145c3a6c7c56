#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build/asan
# and runs the whole test suite there, headless. Slow (a full second build and a test
# run several times slower than usual), so CI does not run it.
#
#   scripts/sanitize.sh [ctest arguments...]     e.g. scripts/sanitize.sh -R test_protocol
#
# Leak reports are off: Qt and Chromium keep process-lifetime allocations that LeakSanitizer
# reports at exit and that drown everything else. So is the new/delete size check: Qt
# WebEngine's own (uninstrumented) code trips it inside Chromium. Set ASAN_OPTIONS yourself
# to change either.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ND_ASAN_BUILD_DIR:-$ROOT/build/asan}"
JOBS="${ND_JOBS:-2}"

export CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DND_SANITIZE=ON
cmake --build "$BUILD" --parallel "$JOBS"

# Errors stop the test that met them; the report goes to the test's output.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD"
ctest --output-on-failure --timeout 900 -j1 "$@"
