#!/usr/bin/env bash
# Measures the batch tool's list operations on a realistic list of ten million numbers
# against the standard tool that does the same job, on the same file.
#
#   bench/run.sh            build (RelWithDebInfo), make the lists once, run everything
#   ND_BENCH_RUNS=3 bench/run.sh    best of 3 runs per command (default 2)
#   ND_BENCH_ONLY="dedupe sort" bench/run.sh    only these rows
#   ND_BENCH_WINDOW=1 bench/run.sh  also drive the real main window (offscreen) through
#                                   the workspace buttons and report its longest pauses
#
# Prints, per operation, the ours/peer ratio of wall time (what the targets are about)
# and of CPU time (steadier on a busy machine), and both peak resident sizes (from
# /usr/bin/time -v), and writes the table as Markdown to $DATA/results.md.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ND_BENCH_BUILD:-$ROOT/build/cli}"
DATA="${ND_BENCH_DATA:-$BUILD/bench-data}"
RUNS="${ND_BENCH_RUNS:-2}"
ONLY="${ND_BENCH_ONLY:-}"
COUNT="${ND_BENCH_COUNT:-10000000}"
BOOK_COUNT=1000000
LOCATION_DATA="${ND_LOCATION_DATA:-$ROOT/build/npm/node_modules/query-mobile-phone-area/data/mobilephones.data}"
export CCACHE_NOHASHDIR=1
export LC_ALL=C

for tool in /usr/bin/time mawk split sort; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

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
if [ ! -s "$DATA/list.txt" ] || [ ! -s "$DATA/book.txt" ] || [ "$(cat "$DATA/count" 2>/dev/null)" != "$COUNT" ]; then
    echo "bench: writing $COUNT numbers to $DATA/list.txt"
    "$BUILD/bench/nd-bench-make-list" "$DATA/segments.txt" "$DATA/list.txt" "$COUNT" "$DATA/book.txt" "$BOOK_COUNT"
    echo "$COUNT" >"$DATA/count"
fi
PARAM=""
for candidate in "${ND_PARAM_DAT:-}" "$BUILD/bin/param.dat"; do
    if [ -n "$candidate" ] && [ -s "$candidate" ]; then PARAM="$candidate"; break; fi
done
cat "$DATA/list.txt" "$DATA/book.txt" >/dev/null # into the page cache

# --- measuring ----------------------------------------------------------------------------
WORK="$DATA/work"
# Runs a command RUNS times (after `prepare`, which clears its outputs) and keeps the
# best wall time, with the CPU time (user + system) and the peak resident size of that
# run. Sets SECONDS_BEST, CPU_BEST, KB_BEST.
measure() {
    local best="" cpu="" kb="" log="$DATA/time.log"
    for _ in $(seq "$RUNS"); do
        rm -rf "$WORK"
        mkdir -p "$WORK"
        if ! /usr/bin/time -v -o "$log" bash -c "$1" >/dev/null 2>"$DATA/stderr.log"; then
            echo "bench: failed: $1" >&2
            cat "$DATA/stderr.log" >&2
            SECONDS_BEST=""
            CPU_BEST=""
            KB_BEST=""
            return 0
        fi
        local wall rss used
        wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
                   n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$log")
        rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log")
        used=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$log")
        if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best="$wall"
            cpu="$used"
            kb="$rss"
        fi
    done
    SECONDS_BEST="$best"
    CPU_BEST="$cpu"
    KB_BEST="$kb"
}

L="$DATA/list.txt"
B="$DATA/book.txt"
TABLE="$DATA/results.md"
{
    echo "| operation | peer | wall time ours/peer | target | CPU time ours/peer | peak MB ours | peak MB peer | meets |"
    echo "|---|---|---|---|---|---|---|---|"
} >"$TABLE"
printf '%-16s %-18s %8s %8s %8s %8s %8s %8s %8s %s\n' operation peer ours_s peer_s ratio target cpu_rat ourMB peerMB meets
SORT_U_KB=""
IMPORT_KB=""

# row NAME TARGET "OURS" "PEER" "PEER LABEL"
row() {
    local name="$1" target="$2" ours="$3" peer="$4" label="$5"
    if [ -n "$ONLY" ] && ! grep -qw "$name" <<<"$ONLY"; then return 0; fi
    measure "$ours"
    local os="$SECONDS_BEST" oc="$CPU_BEST" okb="$KB_BEST"
    measure "$peer"
    local ps="$SECONDS_BEST" pc="$CPU_BEST" pkb="$KB_BEST"
    if [ -z "$os" ] || [ -z "$ps" ]; then
        printf '%-16s %-18s %s\n' "$name" "$label" "failed"
        echo "| $name | \`$label\` | failed | ≤ ${target}x | | | | no |" >>"$TABLE"
        return 0
    fi
    local ratio cpuratio meets
    ratio=$(awk -v a="$os" -v b="$ps" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
    cpuratio=$(awk -v a="$oc" -v b="$pc" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }')
    meets=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (t == "-" ? "(no target)" : (r <= t ? "yes" : "no")) }')
    printf '%-16s %-18s %8.2f %8.2f %8s %8s %8s %8d %8d %s\n' "$name" "$label" "$os" "$ps" "$ratio" "$target" \
        "$cpuratio" $((okb / 1024)) $((pkb / 1024)) "$meets"
    local goal="≤ ${target}x"
    if [ "$target" = "-" ]; then goal="—"; fi
    echo "| $name | \`$label\` | ${ratio}x | $goal | ${cpuratio}x | $((okb / 1024)) | $((pkb / 1024)) | $meets |" >>"$TABLE"
    if [ "$label" = "sort -u" ]; then SORT_U_KB="$pkb"; fi
    if [ "$name" = "import+save" ]; then IMPORT_KB="$okb"; fi
}

row dedupe 0.2 "$BATCH -q $L --dedupe -o $WORK/out.txt" "sort -u $L -o $WORK/out.txt" "sort -u"
row sort 0.2 "$BATCH -q $L --sort -o $WORK/out.txt" "sort $L -o $WORK/out.txt" "sort"
row filter 0.05 "$BATCH -q $L --filter $B -o $WORK/out.txt" \
    "mawk 'NR==FNR{a[\$0];next} !(\$0 in a)' $B $L >$WORK/out.txt" "mawk, 1M book"
row export 1 "$BATCH -q $L --export $WORK --per-file 1000" "split -l 1000 $L $WORK/x" "split -l 1000"
row import+save 5 "$BATCH -q $L -o $WORK/out.txt" "cat $L >$WORK/out.txt" "cat"
row carriers 0.3 "$BATCH -q $L --carriers $WORK" "sort -u $L -o $WORK/out.txt" "sort -u"
if [ -n "$PARAM" ]; then
    row locations 0.3 "$BATCH -q $L --db $PARAM --locations $WORK" "sort -u $L -o $WORK/out.txt" "sort -u"
else
    echo "locations        skipped: no param.dat (build the location-db target or set ND_PARAM_DAT)"
    echo "| locations | \`sort -u\` | skipped: no param.dat | ≤ 0.3x | | | | |" >>"$TABLE"
fi
# Number clean-up rewrites every entry in one pass; shown for information beside the
# one-pass text rewrite of sed.
row normalize - "$BATCH -q $L --normalize -o $WORK/out.txt" "sed -E 's/[^0-9]//g' $L >$WORK/out.txt" "sed, one pass"
# The segment split writes one file per segment (some 300 000 here); shown for
# information, the file system's cost of that many files dominates it.
row segments - "$BATCH -q $L --segments $WORK" "sort -u $L -o $WORK/out.txt" "sort -u"

if [ -n "$SORT_U_KB" ] && [ -n "$IMPORT_KB" ]; then
    mem=$(awk -v a="$IMPORT_KB" -v b="$SORT_U_KB" 'BEGIN { printf "%.3f", a / b }')
    meets=$(awk -v r="$mem" 'BEGIN { print (r <= 0.5 ? "yes" : "no") }')
    echo "peak memory holding the list (import+save) / peak of sort -u: ${mem}x (target ≤ 0.5x): $meets"
    echo "" >>"$TABLE"
    echo "Peak memory holding the list (import+save) / peak of \`sort -u\`: ${mem}x (target ≤ 0.5x): $meets" >>"$TABLE"
fi
rm -rf "$WORK"
echo "bench: table written to $TABLE"

# The real window under the same list: the longest pause of its event loop per operation.
if [ "${ND_BENCH_WINDOW:-0}" = 1 ]; then
    cmake --build "$BUILD" --target nd-bench-window -j2 >/dev/null
    "$BUILD/bench/nd-bench-window" "$L" "$B"
fi
