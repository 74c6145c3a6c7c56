#!/usr/bin/env bash
# Builds the fuzzing harnesses (clang, libFuzzer, ASan, UBSan) in build/fuzz and runs each
# for SECONDS (default 60), one after another, starting from fuzz/corpus/<harness>/.
#
#   fuzz/run.sh [SECONDS] [HARNESS...]
#
# New inputs go to build/fuzz/corpus/<harness>/; a crash or a failed property leaves its
# input in build/fuzz/findings/<harness>/ and the report in build/fuzz/logs/<harness>.log.
# The summary lists, per harness, the seconds, the executions and the findings.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ND_FUZZ_BUILD_DIR:-$ROOT/build/fuzz}"
SECONDS_EACH="${1:-60}"
shift || true
ALL=(text gbk ftp_list number_file external_sort ini_file location_db reply_dispatch reply_cuts delimited_source vcard_source)
HARNESSES=("${@:-${ALL[@]}}")
JOBS="${ND_JOBS:-2}"

declare -A MAX_LEN=([location_db]=65536 [reply_dispatch]=4096 [reply_cuts]=4096 [number_file]=16384 [external_sort]=16384 [ini_file]=8192 [delimited_source]=8192 [vcard_source]=8192)

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DND_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null || exit 1
cmake --build "$BUILD" --parallel "$JOBS" --target "${HARNESSES[@]/#/fuzz_}" || exit 1

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$BUILD/logs"
summary=()
status=0
for h in "${HARNESSES[@]}"; do
    corpus="$BUILD/corpus/$h"
    findings="$BUILD/findings/$h"
    mkdir -p "$corpus" "$findings"
    extra=()
    [ -n "${MAX_LEN[$h]:-}" ] && extra+=("-max_len=${MAX_LEN[$h]}")
    [ -f "$ROOT/fuzz/$h.dict" ] && extra+=("-dict=$ROOT/fuzz/$h.dict")
    log="$BUILD/logs/$h.log"
    marker="$BUILD/logs/.$h.start"
    touch "$marker"
    echo "fuzz: $h for ${SECONDS_EACH}s"
    "$BUILD/fuzz/fuzz_$h" "$corpus" "$ROOT/fuzz/corpus/$h" -max_total_time="$SECONDS_EACH" \
        -artifact_prefix="$findings/" -print_final_stats=1 "${extra[@]}" >"$log" 2>&1
    rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    found=$(find "$findings" -type f -newer "$marker" | wc -l)
    [ $rc -ne 0 ] && status=1
    summary+=("$(printf '%-16s %6ss %12s executions %3s findings (exit %s)' "$h" "$SECONDS_EACH" "${runs:-?}" "$found" "$rc")")
done
printf '%s\n' "${summary[@]}"
exit $status
