#!/bin/bash
# Tries the Debian package the way a customer gets it: builds the .deb (build-deb.sh),
# runs lintian on it, installs it with apt into a clean Debian 12 (bookworm, minbase)
# root so that its dependencies come from Debian's mirror, validates the installed
# desktop entry and AppStream metadata, then as an ordinary user starts the program
# under Xvfb on a number file, takes a screenshot, runs the batch tool and the location
# data merge, and finally removes and purges the package and lists what it left behind.
# Prints a summary; exits 1 when a step failed.
#
# Needs root and Debian's package mirror; not run by CI. Everything lives in
# build/install-test/: the minimal root is cached there as bookworm-minbase.tar
# (delete it to make a new one) and downloaded packages are kept for the next run.
# The test root is entered through a private mount (and process) namespace with
# pivot_root rather than chroot, so that Chromium's sandbox can create its user
# namespace there as it does on a real system.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="$ROOT/build/install-test"
BASE="$WORK/bookworm-minbase.tar"
R="$WORK/root"
ARCHIVES="$WORK/apt-archives"
OUT="$WORK/results"
LOG="$WORK/run.log"
MIRROR="${ND_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
SECURITY_MIRROR="${ND_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}"
TEST_USER=tester
# What the checks need inside the root; installed after the package, never its dependencies.
CHECK_TOOLS=(xvfb xauth x11-utils imagemagick inotify-tools)
SIZE_LIMIT_KB=20000 # 20 MB

[ "$(id -u)" -eq 0 ] || { echo "test-install: run as root (debootstrap, apt and mounts)" >&2; exit 2; }

mkdir -p "$WORK" "$ARCHIVES/partial"
: >"$LOG"

STEPS=()
FAILED=0
# result NAME PASS|FAIL [DETAIL]
result() {
    STEPS+=("$(printf '%-4s  %s%s' "$2" "$1" "${3:+ — $3}")")
    [ "$2" = PASS ] || FAILED=1
    printf '%-4s  %s%s\n' "$2" "$1" "${3:+ — $3}"
}
note() { echo "== $*" | tee -a "$LOG"; }

mounts_under_root() { findmnt -rn -o TARGET | grep -E "^$R(/|$)" | sort -r; }

# The test root's mounts live in the namespace of each in_root call and vanish with it;
# this only catches a mount left by something else (a crashed older run).
cleanup() {
    local m
    for m in $(mounts_under_root); do
        umount "$m" 2>/dev/null || umount -l "$m"
    done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# in_root CMD...: runs CMD as root inside the test root, with /proc, /sys, /dev, a
# private /dev/shm and the shared package cache mounted in a new mount and PID
# namespace. When CMD ends, every process it left (an X server, say) ends with it.
# The shell stays the namespace's first process, so CMD gets signals as usual.
# With OFFLINE=1, CMD also gets a network of its own with only the loopback device:
# the service is out of reach, whatever this machine runs.
in_root() {
    local net=()
    [ "${OFFLINE:-0}" = 1 ] && net=(--net)
    mkdir -p "$R/.host"
    unshare --mount --pid --fork --kill-child "${net[@]}" -- /bin/sh -c '
        set -e
        r=$1 archives=$2 offline=$3
        shift 3
        if [ "$offline" = 1 ]; then ip link set lo up; fi
        mount --rbind "$r" "$r"
        mount --rbind /dev "$r/dev"
        mount -t tmpfs -o mode=1777,nosuid,nodev shm "$r/dev/shm"
        mount --rbind /sys "$r/sys"
        mount --bind "$archives" "$r/var/cache/apt/archives"
        cd "$r"
        pivot_root . .host
        mount -t proc proc /proc
        umount -l /.host
        env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
            DEBIAN_FRONTEND=noninteractive "$@"' sh "$R" "$ARCHIVES" "${OFFLINE:-0}" "$@"
}

# as_user CMD...: runs CMD as the test user, with the environment of a login session.
as_user() {
    in_root setpriv --reuid="$TEST_USER" --regid="$TEST_USER" --init-groups \
        env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="/home/$TEST_USER" USER="$TEST_USER" LOGNAME="$TEST_USER" \
        SHELL=/bin/sh LANG=C.UTF-8 XDG_RUNTIME_DIR="/run/user/$TEST_UID" "$@"
}

make_base() {
    local tmp="$WORK/base.tmp"
    rm -rf --one-file-system "$tmp"
    debootstrap --variant=minbase bookworm "$tmp" "$MIRROR" >>"$LOG" 2>&1 || return 1
    cat >"$tmp/etc/apt/sources.list" <<EOF
deb $MIRROR bookworm main
deb $MIRROR bookworm-updates main
deb $SECURITY_MIRROR bookworm-security main
EOF
    # No services start inside the test root.
    printf '#!/bin/sh\nexit 101\n' >"$tmp/usr/sbin/policy-rc.d"
    chmod 755 "$tmp/usr/sbin/policy-rc.d"
    cp /etc/resolv.conf "$tmp/etc/resolv.conf"
    local saved_root=$R
    R=$tmp
    in_root apt-get update >>"$LOG" 2>&1 || { R=$saved_root; return 1; }
    R=$saved_root
    rm -rf "$tmp/.host" "$tmp/var/cache/apt/archives"/*.deb
    tar -C "$tmp" -cf "$BASE.part" . && mv "$BASE.part" "$BASE" && rm -rf --one-file-system "$tmp"
}

# --- 1. the package -----------------------------------------------------------
note "building the package (log: $LOG)"
DEB=$("$ROOT/packaging/build-deb.sh" 2>>"$LOG" | tee -a "$LOG" | tail -n 1)
if [ -f "$DEB" ]; then
    result "build the .deb" PASS "$(basename "$DEB"), $(du -k "$DEB" | cut -f1) KiB"
else
    result "build the .deb" FAIL "see $LOG"
    exit 1
fi

command -v lintian >/dev/null || apt-get install -y lintian >>"$LOG" 2>&1
lintian -I "$DEB" >"$WORK/lintian.txt" 2>&1
if grep -q '^E:' "$WORK/lintian.txt"; then
    result "lintian: no error" FAIL "$(grep -c '^E:' "$WORK/lintian.txt") errors, see $WORK/lintian.txt"
else
    result "lintian: no error" PASS "$(grep -c '^W:' "$WORK/lintian.txt") warnings"
fi

# --- 2. a clean Debian 12 root --------------------------------------------------
command -v debootstrap >/dev/null || apt-get install -y debootstrap >>"$LOG" 2>&1
command -v ip >/dev/null || apt-get install -y iproute2 >>"$LOG" 2>&1
if [ -n "$(mounts_under_root)" ]; then
    cleanup
    [ -z "$(mounts_under_root)" ] || { echo "test-install: $R still has mounts; not removing it" >&2; exit 1; }
fi
rm -rf --one-file-system "$R" "$OUT"
mkdir -p "$OUT"
if [ ! -f "$BASE" ]; then
    note "making the minimal bookworm root (once; cached in $BASE)"
    make_base || { result "clean Debian 12 root" FAIL "debootstrap, see $LOG"; exit 1; }
fi
mkdir -p "$R" && tar -C "$R" -xpf "$BASE"
cp /etc/resolv.conf "$R/etc/resolv.conf"
if in_root apt-get update >>"$LOG" 2>&1; then
    result "clean Debian 12 root" PASS "debootstrap minbase, Debian $(cat "$R/etc/debian_version")"
else
    result "clean Debian 12 root" FAIL "apt-get update, see $LOG"
    exit 1
fi
OPT_BEFORE=$([ -d "$R/opt" ] && echo yes || echo no)

# --- 3. install with apt ----------------------------------------------------------
note "installing $(basename "$DEB") with apt"
cp "$DEB" "$R/tmp/"
# Without recommended packages: what Depends names alone must be enough.
if in_root apt-get install -y --no-install-recommends "/tmp/$(basename "$DEB")" >"$OUT/apt-install.txt" 2>&1 &&
    in_root dpkg-query -W -f='${Status}\n' numberdesk | grep -q 'install ok installed'; then
    result "apt installs the package" PASS "$(grep -oE '[0-9]+ newly installed' "$OUT/apt-install.txt")"
else
    result "apt installs the package" FAIL "see $OUT/apt-install.txt"
    cat "$OUT/apt-install.txt" >>"$LOG"
    exit 1
fi
cat "$OUT/apt-install.txt" >>"$LOG"

SIZE_KB=$(in_root dpkg-query -W -f='${Installed-Size}' numberdesk)
SIZE_TEXT="$(awk -v k="$SIZE_KB" 'BEGIN { printf "%.1f MB (%d KiB)", k * 1024 / 1e6, k }')"
if [ "$(( SIZE_KB * 1024 ))" -lt "$(( SIZE_LIMIT_KB * 1000 ))" ]; then
    result "installed size under 20 MB" PASS "$SIZE_TEXT"
else
    result "installed size under 20 MB" FAIL "$SIZE_TEXT"
fi

in_root dpkg -L numberdesk | sort >"$OUT/package-files.txt"
missing_libs=$(in_root sh -c 'for f in /opt/numberdesk/numberdesk /opt/numberdesk/numberdesk-batch \
        /opt/numberdesk/numberdesk-location-merge; do ldd "$f" | sed -n "s|^|$f: |; /not found/p"; done')
if [ -z "$missing_libs" ]; then
    result "shared libraries resolve" PASS
else
    result "shared libraries resolve" FAIL "$missing_libs"
fi

problems=""
for cmd in numberdesk numberdesk-batch numberdesk-location-merge; do
    in_root sh -c "[ -x /usr/bin/$cmd ] && command -v $cmd >/dev/null" || problems+=" /usr/bin/$cmd"
done
for doc in copyright changelog.gz; do
    [ -s "$R/usr/share/doc/numberdesk/$doc" ] || problems+=" /usr/share/doc/numberdesk/$doc"
done
if [ -z "$problems" ]; then
    result "commands on the PATH, documentation" PASS
else
    result "commands on the PATH, documentation" FAIL "missing:$problems"
fi

command -v desktop-file-validate >/dev/null || apt-get install -y desktop-file-utils >>"$LOG" 2>&1
validate=$(desktop-file-validate "$R/usr/share/applications/numberdesk.desktop" 2>&1)
if [ -z "$validate" ]; then
    result "desktop-file-validate" PASS
else
    result "desktop-file-validate" FAIL "$validate"
fi

# The AppStream metadata as installed: valid, and its launchable is the package's desktop entry.
command -v appstreamcli >/dev/null || apt-get install -y appstream >>"$LOG" 2>&1
metainfo=$(grep -E '^/usr/share/metainfo/[^/]+\.metainfo\.xml$' "$OUT/package-files.txt")
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$R$metainfo" 2>/dev/null)
if [ "$(wc -l <<<"$metainfo")" -ne 1 ] || [ -z "$metainfo" ]; then
    result "appstreamcli validate" FAIL "the package installs ${metainfo:-no} metainfo file(s) in /usr/share/metainfo"
elif ! appstreamcli validate --no-net --pedantic "$R$metainfo" >"$OUT/appstream.txt" 2>&1; then
    result "appstreamcli validate" FAIL "$(grep -E '^[EW]:' "$OUT/appstream.txt" | head -n 3 | tr '\n' ' ')"
elif [ ! -f "$R/usr/share/applications/$launchable" ]; then
    result "appstreamcli validate" FAIL "launchable '${launchable}' is not an installed desktop entry"
else
    result "appstreamcli validate" PASS "$(basename "$metainfo"), $(tail -n 1 "$OUT/appstream.txt")"
fi

# --- 4. as an ordinary user ------------------------------------------------------
note "installing the check tools in the root: ${CHECK_TOOLS[*]}"
in_root apt-get install -y --no-install-recommends "${CHECK_TOOLS[@]}" >>"$LOG" 2>&1 ||
    { result "check tools" FAIL "see $LOG"; exit 1; }
in_root useradd --create-home --shell /bin/sh "$TEST_USER"
TEST_UID=$(in_root id -u "$TEST_USER")
in_root install -d -m 700 -o "$TEST_USER" -g "$TEST_USER" "/run/user/$TEST_UID"
HOME_DIR="$R/home/$TEST_USER"

# A small number file: duplicates, a landline, a short number, a number in text.
printf '13800138000\r\n13912345678\r\n13800138000\r\n02012345678\r\n1590000\r\n15000000001\r\n' >"$HOME_DIR/numbers.txt"
# The screen check, run under xvfb-run: start the program on the number file, wait
# for its main window, take a screenshot, close the program. Its files go to the
# folder named by the first argument; with a second argument "service" the service
# simulator answers on the ports of the default config.ini first.
cat >"$HOME_DIR/screen-check.sh" <<'EOF'
#!/bin/sh
mkdir -p "$HOME/$1" && cd "$HOME/$1" || exit 1
if [ "${2:-}" = service ]; then
    mkdir -p service
    numberdesk-service-sim --host 127.0.0.1 --port 2009 --balance-port 2010 --http-port 8080 \
        --data service --db /opt/numberdesk/param.dat >service.log 2>&1 &
    for i in $(seq 100); do
        grep -q '^ready$' service.log && break
        sleep 0.1
    done
fi
inotifywait -q -t 120 -e open --format %e "$HOME/numbers.txt" >opened.txt 2>/dev/null &
sleep 1
numberdesk "$HOME/numbers.txt" >program.log 2>&1 &
pid=$!
# The program's windows that are mapped, one "id WIDTHxHEIGHT" a line.
viewable() {
    for id in $(xwininfo -root -tree 2>/dev/null | awk '/\("numberdesk" / { print $1 }'); do
        xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '
            /Width:/ { w = $2 } /Height:/ { h = $2 } /Map State: IsViewable/ { v = 1 }
            END { if (v) print id, w "x" h }'
    done
}
for i in $(seq 90); do
    [ -n "$(viewable)" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
done
# Give the imported list and the web panels a moment to be drawn.
sleep 10
viewable >windows.txt
xwininfo -root -tree >window-tree.txt 2>&1
# Chromium's processes behind the web panels, to tell whether their sandbox was on.
for p in /proc/[0-9]*; do
    args=$(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)
    case $args in *QtWebEngineProcess*) echo "$args" ;; esac
done >webengine.txt
import -window root screen.png
if kill -0 "$pid" 2>/dev/null; then
    echo running >state.txt
    kill "$pid"
    wait "$pid"
else
    wait "$pid"
    echo "exited with status $?" >state.txt
fi
EOF
chmod 755 "$HOME_DIR/screen-check.sh"
in_root chown -R "$TEST_USER:$TEST_USER" "/home/$TEST_USER"

# screen_check NAME WHAT [service]: one start of the program; its files in $OUT/NAME.
screen_check() {
    local name=$1 what=$2 dir="$HOME_DIR/$1"
    note "starting the program under Xvfb as $TEST_USER ($what)"
    OFFLINE=1 as_user timeout 300 xvfb-run -a -s "-screen 0 1280x900x24" "/home/$TEST_USER/screen-check.sh" \
        "$name" "${3:-}" >>"$LOG" 2>&1
    mkdir -p "$OUT/$name"
    cp "$dir"/*.txt "$dir"/*.log "$dir"/screen.png "$OUT/$name/" 2>/dev/null
    # The largest window of the program that is on the screen.
    local geometry colours processes sandbox
    geometry=$(awk '{ split($2, d, "x"); if (d[1] * d[2] > best) { best = d[1] * d[2]; g = $2 } } END { print g }' \
        "$dir/windows.txt" 2>/dev/null)
    colours=$(as_user identify -format '%k' "/home/$TEST_USER/$name/screen.png" 2>/dev/null)
    if [ -n "$geometry" ] && [ "${geometry%x*}" -ge 400 ] && [ "${geometry#*x}" -ge 300 ] &&
        grep -q running "$dir/state.txt" 2>/dev/null && [ "${colours:-0}" -ge 16 ]; then
        result "main window appears ($what)" PASS "window $geometry, $colours colours, $OUT/$name/screen.png"
    else
        result "main window appears ($what)" FAIL \
            "window '${geometry:-none}', program $(cat "$dir/state.txt" 2>/dev/null), ${colours:-no} colours"
    fi
    if grep -q OPEN "$dir/opened.txt" 2>/dev/null; then
        result "number file on the command line read ($what)" PASS
    else
        result "number file on the command line read ($what)" FAIL "the program did not open numbers.txt"
    fi
    processes=$(grep -c . "$dir/webengine.txt" 2>/dev/null)
    sandbox=$(grep -q -- '--no-sandbox' "$dir/webengine.txt" 2>/dev/null && echo off || echo on)
    if grep -qi 'fontconfig' "$dir/program.log" 2>/dev/null; then
        result "no fontconfig error at start ($what)" FAIL "$(grep -i -m1 fontconfig "$dir/program.log")"
    else
        result "no fontconfig error at start ($what)" PASS "${processes:-0} web engine processes, sandbox $sandbox"
    fi
}
screen_check offline "service unreachable"
# The service simulator of this source tree, which the package build makes too: with
# it the web panels load real pages.
SIM="$ROOT/build/package/bin/numberdesk-service-sim"
if [ -x "$SIM" ]; then
    install -m 755 "$SIM" "$R/usr/local/bin/"
    in_root apt-get install -y --no-install-recommends libqt6httpserver6 libqt6websockets6 >>"$LOG" 2>&1
    screen_check service "service reachable" service
else
    note "no $SIM: the program is not tried against the service simulator"
fi

# The batch tool with the installed location database: clean up the list and write each
# number's location.
as_user sh -c 'cd && numberdesk-batch numbers.txt --remove-non-mobile --save-removed removed.txt --dedupe \
    -o clean.txt --annotate detail.csv' >"$OUT/batch.txt" 2>&1
batch_status=$?
detail=$(iconv -f CP936 -t UTF-8 "$HOME_DIR/detail.csv" 2>/dev/null | tr -d '\r')
if [ "$batch_status" -eq 0 ] && cmp -s "$HOME_DIR/clean.txt" <(printf '13800138000\r\n13912345678\r\n15000000001\r\n') &&
    grep -q '^02012345678' "$HOME_DIR/removed.txt" 2>/dev/null &&
    grep -qx '13800138000,北京,北京,中国移动' <<<"$detail"; then
    result "numberdesk-batch" PASS "3 numbers kept, location of 13800138000 found"
else
    result "numberdesk-batch" FAIL "status $batch_status, see $OUT/batch.txt and $HOME_DIR"
fi

# The merge: its help, and a one-segment table merged into a copy of the database,
# which the batch tool then reads.
printf '号段,省份,城市,运营商\n1999999,测试省,测试市,中国电信\n' >"$HOME_DIR/table.txt"
printf '19999990001\n' >"$HOME_DIR/new.txt"
in_root chown "$TEST_USER:$TEST_USER" "/home/$TEST_USER/table.txt" "/home/$TEST_USER/new.txt"
as_user numberdesk-location-merge --help >"$OUT/merge-help.txt" 2>&1
help_status=$?
as_user sh -c 'cd && cp /opt/numberdesk/param.dat copy.dat && numberdesk-location-merge table.txt --db copy.dat &&
    numberdesk-batch new.txt --db copy.dat --annotate new.csv' >"$OUT/merge.txt" 2>&1
merge_status=$?
merged=$(iconv -f CP936 -t UTF-8 "$HOME_DIR/new.csv" 2>/dev/null | tr -d '\r')
if [ "$help_status" -eq 0 ] && grep -q '^Usage: numberdesk-location-merge' "$OUT/merge-help.txt" &&
    [ "$merge_status" -eq 0 ] && grep -qx '19999990001,测试省,测试市,中国电信' <<<"$merged"; then
    result "numberdesk-location-merge" PASS "--help, one segment merged into a copy"
else
    result "numberdesk-location-merge" FAIL "help status $help_status, merge status $merge_status, see $OUT/merge.txt"
fi

# --- 5. remove and purge ----------------------------------------------------------
note "removing and purging the package"
# apt knows a package installed from a file only while it is installed: dpkg purges it.
in_root apt-get remove -y numberdesk >>"$LOG" 2>&1 && in_root dpkg --purge numberdesk >>"$LOG" 2>&1
purge_status=$?
# What the package had installed and is still there without another package owning it.
leftovers=()
while read -r path; do
    [ -e "$R$path" ] || [ -L "$R$path" ] || continue
    in_root dpkg -S "$path" >/dev/null 2>&1 && continue
    leftovers+=("$path")
done <"$OUT/package-files.txt"
for path in /opt/numberdesk /usr/share/doc/numberdesk /usr/bin/numberdesk /usr/bin/numberdesk-batch \
    /usr/bin/numberdesk-location-merge; do
    if [ -e "$R$path" ] || [ -L "$R$path" ]; then
        case " ${leftovers[*]} " in *" $path "*) ;; *) leftovers+=("$path") ;; esac
    fi
done
opt_after=$([ -d "$R/opt" ] && echo yes || echo no)
if [ "$purge_status" -eq 0 ] && [ ${#leftovers[@]} -eq 0 ] && [ "$opt_after" = "$OPT_BEFORE" ]; then
    result "remove and purge" PASS "/opt kept (it was there before), no file of the package left"
else
    result "remove and purge" FAIL "status $purge_status, /opt before $OPT_BEFORE after $opt_after, left: ${leftovers[*]:-nothing}"
fi
# What the program made in the home folder: dpkg never touches that.
home_left=$(cd "$HOME_DIR" && find .local/share .config .cache -mindepth 1 -maxdepth 1 2>/dev/null | sort | tr '\n' ' ')

# --- summary ------------------------------------------------------------------------
{
    echo
    echo "NumberDesk package install test, $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "Debian $(cat "$R/etc/debian_version") (debootstrap minbase), package $(basename "$DEB"), installed size $SIZE_TEXT"
    printf '%s\n' "${STEPS[@]}"
    echo "left after purge: ${leftovers[*]:-nothing of the package}; /opt $([ "$opt_after" = yes ] && echo kept || echo gone)"
    echo "left in the user's home, as expected (the program's per-user folder, shader caches): ${home_left:-nothing}"
    echo "lintian: $(grep -cE '^(E|W):' "$WORK/lintian.txt") errors and warnings, $(grep -c '^I:' "$WORK/lintian.txt") notes ($WORK/lintian.txt)"
    echo "results: $OUT"
} | tee "$WORK/summary.txt"
exit "$FAILED"
