#!/usr/bin/env bash
# Sets up (packages, data, build) and runs every check headless, in three stages:
#   1. the whole test suite (build/default)
#   2. the whole test suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
#      (scripts/sanitize.sh, build/asan)
#   3. every fuzz harness for a short run from its corpus (fuzz/run.sh, build/fuzz)
# A failed test, a sanitizer report or a fuzz finding fails it. Every stage runs even when an
# earlier one failed, so one run shows everything that is wrong.
#
#   scripts/test.sh            all three stages (what CI runs)
#   scripts/test.sh --quick    the first stage alone
#
# ND_FUZZ_SECONDS sets the seconds per harness (default 30).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=0
[ "${1:-}" = "--quick" ] && quick=1

"$ROOT/scripts/setup.sh"

results=()
failed=0
stage() {
    local name="$1"
    shift
    echo "=== $name"
    local start=$SECONDS rc=0
    "$@" || rc=$?
    if [ $rc -eq 0 ]; then
        results+=("$(printf '%-22s passed  %5ss' "$name" $((SECONDS - start)))")
    else
        results+=("$(printf '%-22s FAILED  %5ss (exit %s)' "$name" $((SECONDS - start)) "$rc")")
        failed=1
    fi
}

default_suite() {
    cd "${ND_BUILD_DIR:-$ROOT/build/default}"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j"$(nproc)"
}

stage "test suite" default_suite
if [ $quick -eq 0 ]; then
    stage "sanitized test suite" "$ROOT/scripts/sanitize.sh"
    stage "fuzz smoke" "$ROOT/fuzz/run.sh" "${ND_FUZZ_SECONDS:-30}"
fi

echo "=== summary"
printf '%s\n' "${results[@]}"
exit $failed
