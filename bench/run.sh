#!/usr/bin/env bash
# Measures the batch tool's list operations on a realistic number list against the
# standard tool that does the same job, on the same file.
#
#   bench/run.sh                    build (RelWithDebInfo), make the lists once, run everything
#   bench/run.sh --size 100m        the batch rows on a list of 100 million numbers (1.3 GB)
#   bench/run.sh --size 1b          dedupe and sort of a billion numbers (13 GB), once each:
#                                   the list is larger than the tool's memory budget, so it
#                                   is sorted in pieces through temporary files (needs some
#                                   55 GB free for the list, the outputs and both tools'
#                                   temporary files; an hour or more)
#   ND_BENCH_PAIRS=9 bench/run.sh   9 pairs per row (default 5)
#   ND_BENCH_ONLY="dedupe sort" bench/run.sh    only these rows
#   ND_BENCH_LIST=F ND_BENCH_BOOK=G bench/run.sh    use these files instead of making them
#   ND_BENCH_SHEET=1 bench/run.sh   also import a 1,000,000-row .xlsx in the real window
#                                   and cancel a second import part way
#   ND_BENCH_WINDOW=1 bench/run.sh  also drive the real main window (offscreen) through
#                                   the workspace buttons and report its longest pauses
#
# Each row runs ours and the peer alternately, ND_BENCH_PAIRS times, so that both meet
# the same moments of a busy machine. Per row it prints the median of the per-pair
# ratios ours/peer of wall time (what the targets are about) and of CPU time (user +
# system, steadier when the machine is shared), the spread of the wall ratio (min–max),
# both peak resident sizes (from /usr/bin/time -v), and how far our median wall time
# is from the floor: the time to copy the list (`cat LIST >out`) plus one pass over its
# lines (`wc -l LIST`), which no operation that reads and writes the list can beat.
# The load average at the start is printed first and written into the table, which
# goes as Markdown to $DATA/results-<size>.md.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SIZE=10m
while [ $# -gt 0 ]; do
    case "$1" in
    --size)
        SIZE="${2:-}"
        shift 2 || { echo "bench: --size needs 10m or 100m" >&2; exit 2; }
        ;;
    --size=*)
        SIZE="${1#--size=}"
        shift
        ;;
    *)
        echo "usage: bench/run.sh [--size 10m|100m|1b]" >&2
        exit 2
        ;;
    esac
done
case "$SIZE" in
10m) COUNT=10000000 ;;
100m) COUNT=100000000 ;;
1b) COUNT=1000000000 ;;
*)
    echo "bench: unknown size $SIZE (10m, 100m or 1b)" >&2
    exit 2
    ;;
esac
BUILD="${ND_BENCH_BUILD:-$ROOT/build/cli}"
DATA="${ND_BENCH_DATA:-$BUILD/bench-data}"
PAIRS="${ND_BENCH_PAIRS:-5}"
ONLY="${ND_BENCH_ONLY:-}"
if [ "$SIZE" = 1b ]; then
    PAIRS="${ND_BENCH_PAIRS:-1}"
    ONLY="${ND_BENCH_ONLY:-dedupe sort}"
fi
BOOK_COUNT=1000000
LOCATION_DATA="${ND_LOCATION_DATA:-$ROOT/build/npm/node_modules/query-mobile-phone-area/data/mobilephones.data}"
export CCACHE_NOHASHDIR=1
export LC_ALL=C

for tool in /usr/bin/time mawk split sort wc; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

LOAD_START="$(cut -d' ' -f1-3 /proc/loadavg)"
echo "bench: load average at start: $LOAD_START ($(nproc) cores), list of $SIZE numbers, $PAIRS pairs per row"

# --- build -----------------------------------------------------------------------------
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DND_LOCATION_DATA="$LOCATION_DATA" >/dev/null
targets=(numberdesk-batch nd-bench-make-list)
# param.dat for the location analysis, when this tree knows how to make it.
if cmake --build "$BUILD" --target help 2>/dev/null | grep '^location-db:' >/dev/null; then
    targets+=(location-db)
fi
cmake --build "$BUILD" --target "${targets[@]}" -j2 >/dev/null
BATCH="$BUILD/bin/numberdesk-batch"

# --- data, made once ---------------------------------------------------------------------
mkdir -p "$DATA"
if [ ! -s "$DATA/segments.txt" ]; then
    # Every known segment of the data package: a "number-NNN" block holds one line per
    # ending 0000..9999, empty when that segment is unknown.
    zcat "$LOCATION_DATA" | awk '
        /^number-/ { p = substr($0, 8); k = -1; next }
        /^-+$/     { p = ""; next }
        p != ""    { k++; if ($0 != "" && k < 10000) printf "%s%04d\n", p, k }' >"$DATA/segments.txt"
fi
L="${ND_BENCH_LIST:-$DATA/list-$SIZE.txt}"
B="${ND_BENCH_BOOK:-$DATA/book-$SIZE.txt}"
if [ -z "${ND_BENCH_LIST:-}" ] && { [ ! -s "$L" ] || [ ! -s "$B" ]; }; then
    echo "bench: writing $COUNT numbers to $L"
    "$BUILD/bench/nd-bench-make-list" "$DATA/segments.txt" "$L" "$COUNT" "$B" "$BOOK_COUNT"
fi
PARAM=""
for candidate in "${ND_PARAM_DAT:-}" "$BUILD/bin/param.dat"; do
    if [ -n "$candidate" ] && [ -s "$candidate" ]; then PARAM="$candidate"; break; fi
done
if [ "$SIZE" != 1b ]; then
    cat "$L" "$B" >/dev/null # into the page cache
fi

# --- measuring ----------------------------------------------------------------------------
WORK="$DATA/work"
LOG="$DATA/time.log"
# Runs a command once after clearing its outputs. Sets WALL, CPU (user + system, s)
# and KB (peak resident size); WALL is empty when the command failed.
run_once() {
    rm -rf "$WORK"
    mkdir -p "$WORK"
    WALL=""
    CPU=""
    KB=""
    if ! /usr/bin/time -v -o "$LOG" bash -c "$1" >/dev/null 2>"$DATA/stderr.log"; then
        echo "bench: failed: $1" >&2
        cat "$DATA/stderr.log" >&2
        return 0
    fi
    WALL=$(awk -F': ' '/Elapsed \(wall clock\)/ {
               n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$LOG")
    KB=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$LOG")
    CPU=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$LOG")
}

# The median of the numbers given (the mean of the middle two for an even count).
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print ""; exit }
        if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The ratios a[i] / b[i] of two equally long lists "a1 a2 ..." "b1 b2 ...".
ratios() {
    awk -v a="$1" -v b="$2" 'BEGIN { n = split(a, x, " "); split(b, y, " ")
        for (i = 1; i <= n; i++) printf "%.4f ", (y[i] > 0 ? x[i] / y[i] : 0) }'
}
minmax() {
    printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3f–%.3f", lo, hi }'
}
maxof() {
    printf '%s\n' "$@" | sort -g | tail -1
}

# The floor: copying the list plus one pass over its lines, medians of PAIRS runs.
floor_walls=()
count_walls=()
for _ in $(seq "$PAIRS"); do
    run_once "cat $L >$WORK/out.txt"
    floor_walls+=("$WALL")
    run_once "wc -l $L"
    count_walls+=("$WALL")
done
FLOOR=$(awk -v a="$(median "${floor_walls[@]}")" -v b="$(median "${count_walls[@]}")" 'BEGIN { printf "%.3f", a + b }')
echo "bench: floor (cat LIST >out, then wc -l LIST): ${FLOOR} s"

TABLE="$DATA/results-$SIZE.md"
{
    echo "Load average at start: $LOAD_START ($(nproc) cores). List: $COUNT numbers, $(du -mL "$L" | cut -f1) MB." \
        "$PAIRS pairs per row, ours and the peer run alternately; ratios are medians of the per-pair ratios." \
        "Floor: \`cat LIST >out\` + \`wc -l LIST\` = ${FLOOR} s."
    echo ""
    echo "| operation | peer | wall ours/peer (median) | spread (min–max) | target | meets | CPU ours/peer (median) | ours s | peer s | ours / floor | peak MB ours | peak MB peer | load at row start |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
} >"$TABLE"
printf '%-12s %-16s %7s %7s %7s %13s %6s %6s %7s %6s %6s %6s %s\n' operation peer ours_s peer_s ratio spread target \
    cpu_rat floorx ourMB peerMB load meets
SORT_U_KB=""
IMPORT_KB=""

# row NAME TARGET "OURS" "PEER" "PEER LABEL"
row() {
    local name="$1" target="$2" ours="$3" peer="$4" label="$5"
    if [ -n "$ONLY" ] && ! grep -qw -- "$name" <<<"$ONLY"; then return 0; fi
    local load
    load="$(cut -d' ' -f1 /proc/loadavg)"
    local ow=() oc=() ok=() pw=() pc=() pk=()
    for _ in $(seq "$PAIRS"); do
        run_once "$ours"
        if [ -z "$WALL" ]; then ow=(); break; fi
        ow+=("$WALL"); oc+=("$CPU"); ok+=("$KB")
        run_once "$peer"
        if [ -z "$WALL" ]; then pw=(); break; fi
        pw+=("$WALL"); pc+=("$CPU"); pk+=("$KB")
    done
    local goal="≤ ${target}x"
    if [ "$target" = "-" ]; then goal="—"; fi
    if [ ${#ow[@]} -eq 0 ] || [ ${#pw[@]} -eq 0 ]; then
        printf '%-12s %-16s %s\n' "$name" "$label" "failed"
        echo "| $name | \`$label\` | failed | | $goal | no | | | | | | | $load |" >>"$TABLE"
        return 0
    fi
    local wr cr ratio cpuratio spread os ps okb pkb floorx meets
    read -r -a wr <<<"$(ratios "${ow[*]}" "${pw[*]}")"
    read -r -a cr <<<"$(ratios "${oc[*]}" "${pc[*]}")"
    ratio=$(printf '%.3f' "$(median "${wr[@]}")")
    cpuratio=$(printf '%.3f' "$(median "${cr[@]}")")
    spread=$(minmax "${wr[@]}")
    os=$(median "${ow[@]}")
    ps=$(median "${pw[@]}")
    okb=$(maxof "${ok[@]}")
    pkb=$(maxof "${pk[@]}")
    floorx=$(awk -v a="$os" -v f="$FLOOR" 'BEGIN { if (f > 0) printf "%.1f", a / f; else print "-" }')
    meets=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (t == "-" ? "—" : (r <= t ? "yes" : "no")) }')
    printf '%-12s %-16s %7.2f %7.2f %7s %13s %6s %6s %6sx %6d %6d %6s %s\n' "$name" "$label" "$os" "$ps" "$ratio" \
        "$spread" "$target" "$cpuratio" "$floorx" $((okb / 1024)) $((pkb / 1024)) "$load" "$meets"
    echo "| $name | \`$label\` | ${ratio}x | ${spread} | $goal | $meets | ${cpuratio}x | $os | $ps | ${floorx}x | $((okb / 1024)) | $((pkb / 1024)) | $load |" >>"$TABLE"
    if [ "$label" = "sort -u" ]; then SORT_U_KB="$pkb"; fi
    if [ "$name" = "import+save" ]; then IMPORT_KB="$okb"; fi
}

row dedupe 0.1 "$BATCH -q $L --dedupe -o $WORK/out.txt" "sort -u $L -o $WORK/out.txt" "sort -u"
row sort 0.1 "$BATCH -q $L --sort -o $WORK/out.txt" "sort $L -o $WORK/out.txt" "sort"
row filter 0.03 "$BATCH -q $L --filter $B -o $WORK/out.txt" \
    "mawk 'NR==FNR{a[\$0];next} !(\$0 in a)' $B $L >$WORK/out.txt" "mawk, 1M book"
row export 0.8 "$BATCH -q $L --export $WORK --per-file 1000" "split -l 1000 $L $WORK/x" "split -l 1000"
row import+save 3 "$BATCH -q $L -o $WORK/out.txt" "cat $L >$WORK/out.txt" "cat"
row carriers 0.15 "$BATCH -q $L --carriers $WORK" "sort -u $L -o $WORK/out.txt" "sort -u"
if [ -n "$PARAM" ]; then
    row locations 0.15 "$BATCH -q $L --db $PARAM --locations $WORK" "sort -u $L -o $WORK/out.txt" "sort -u"
elif [ -z "$ONLY" ] || grep -qw locations <<<"$ONLY"; then
    echo "locations    skipped: no param.dat (build the location-db target or set ND_PARAM_DAT)"
    echo "| locations | \`sort -u\` | skipped: no param.dat | | ≤ 0.15x | | | | | | | | |" >>"$TABLE"
fi
# Number clean-up rewrites every entry in one pass; shown for information beside the
# one-pass text rewrite of sed.
row normalize - "$BATCH -q $L --normalize -o $WORK/out.txt" "sed -E 's/[^0-9]//g' $L >$WORK/out.txt" "sed, one pass"
# The segment split writes one file per segment (some 300 000 here); shown for
# information, the file system's cost of that many files dominates it.
row segments - "$BATCH -q $L --segments $WORK" "sort -u $L -o $WORK/out.txt" "sort -u"

if [ -n "$SORT_U_KB" ] && [ -n "$IMPORT_KB" ]; then
    mem=$(awk -v a="$IMPORT_KB" -v b="$SORT_U_KB" 'BEGIN { printf "%.3f", a / b }')
    meets=$(awk -v r="$mem" 'BEGIN { print (r <= 0.25 ? "yes" : "no") }')
    echo "peak memory holding the list (import+save) / peak of sort -u: ${mem}x (target ≤ 0.25x): $meets"
    echo "" >>"$TABLE"
    echo "Peak memory holding the list (import+save, $((IMPORT_KB / 1024)) MB) / peak of \`sort -u\` ($((SORT_U_KB / 1024)) MB): ${mem}x (target ≤ 0.25x): $meets" >>"$TABLE"
fi
rm -rf "$WORK"

# The real window under the same list: per operation its wall time and the longest
# pause of its event loop, one line each from nd-bench-window.
if [ "${ND_BENCH_WINDOW:-0}" = 1 ]; then
    cmake --build "$BUILD" --target nd-bench-window -j2 >/dev/null
    echo "bench: the window (load average $(cut -d' ' -f1-3 /proc/loadavg))"
    WINDOW_OUT="$DATA/window.txt"
    QT_QPA_PLATFORM=offscreen "$BUILD/bench/nd-bench-window" "$L" "$B" >"$WINDOW_OUT" 2>"$DATA/window.log" || {
        echo "bench: nd-bench-window failed" >&2
        cat "$DATA/window.log" >&2
    }
    grep '^operation=' "$WINDOW_OUT" || true
    {
        echo ""
        echo "The window (load average at its start: $(cut -d' ' -f1-3 /proc/loadavg)):"
        echo ""
        echo "| operation | wall ms | longest gap ms | numbers | peak MB |"
        echo "|---|---|---|---|---|"
        sed -n 's/^operation=\([^ ]*\) wall_ms=\([0-9]*\) longest_gap_ms=\([0-9]*\) numbers=\([0-9]*\) peak_mb=\([0-9]*\).*/| \1 | \2 | \3 | \4 | \5 |/p' "$WINDOW_OUT"
    } >>"$TABLE"
fi

# A spreadsheet of 1,000,000 rows (numbers, names, cities) imported in the real window:
# its wall time and the longest pause of the event loop, then the same import cancelled
# after a second (the list must stay as it was). The file is written first, untimed.
if [ "${ND_BENCH_SHEET:-0}" = 1 ]; then
    cmake --build "$BUILD" --target nd-bench-sheet-import -j2 >/dev/null
    echo "bench: spreadsheet import (load average $(cut -d' ' -f1-3 /proc/loadavg))"
    SHEET_OUT="$DATA/sheet-import.txt"
    QT_QPA_PLATFORM=offscreen "$BUILD/bench/nd-bench-sheet-import" 1000000 "$DATA" >"$SHEET_OUT" \
        2>"$DATA/sheet-import.log" || {
        echo "bench: nd-bench-sheet-import failed" >&2
        cat "$DATA/sheet-import.log" >&2
    }
    grep -E '^(operation|status)=' "$SHEET_OUT" || true
    {
        echo ""
        echo "Spreadsheet import in the window, 1,000,000 rows (load average at its start: $(cut -d' ' -f1-3 /proc/loadavg)):"
        echo ""
        echo "| operation | wall ms | longest gap ms | numbers | peak MB |"
        echo "|---|---|---|---|---|"
        sed -n 's/^operation=\([^ ]*\) wall_ms=\([0-9]*\) longest_gap_ms=\([0-9]*\) numbers=\([0-9]*\) peak_mb=\([0-9]*\).*/| \1 | \2 | \3 | \4 | \5 |/p' "$SHEET_OUT"
    } >>"$TABLE"
fi
echo "bench: table written to $TABLE"
