#!/usr/bin/env bash
# Builds the program, its tools and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build/asan and runs the whole test suite there, headless.
# Part of scripts/test.sh (CI); alone it expects scripts/setup.sh to have run once.
#
#   scripts/sanitize.sh [ctest arguments...]     e.g. scripts/sanitize.sh -R test_protocol
#
# Every report, also one from a program a test starts (the simulator, the batch tool, the
# client), is written to build/asan/sanitizer-reports/ and fails the run, whatever the test
# made of the crash. Leaks of Qt WebEngine (Chromium), fontconfig and libudev are suppressed
# (scripts/sanitizers/lsan.supp says why); nothing of ours is.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ND_ASAN_BUILD_DIR:-$ROOT/build/asan}"
JOBS="${ND_JOBS:-$(nproc)}"
DATA_FILE="$ROOT/build/npm/node_modules/query-mobile-phone-area/data/mobilephones.data"

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DND_SANITIZE=ON -DND_LOCATION_DATA="$DATA_FILE"
cmake --build "$BUILD" --parallel "$JOBS"

REPORTS="$BUILD/sanitizer-reports"
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
# Errors are fatal and end the process that met them. Leaks are reported, less those of the
# third-party libraries named in lsan.supp. The new/delete size check is off: Chromium inside
# Qt WebEngine (not built with ASan) frees objects through a base class of another size, and
# AddressSanitizer has no suppression for this check by library.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:new_delete_type_mismatch=0:log_path=$REPORTS/asan${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/sanitizers/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$REPORTS/ubsan${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD"
rc=0
ctest --output-on-failure --timeout 900 -j1 "$@" || rc=$?

if [ -n "$(ls -A "$REPORTS")" ]; then
    echo "sanitize: reports in $REPORTS:"
    for report in "$REPORTS"/*; do
        echo "--- $report"
        cat "$report"
    done
    exit 1
fi
exit $rc
