#!/usr/bin/env bash
# The Debian packages, checked as a user gets them: builds them from a built tree
# with scripts/package, unpacks them into a scratch root (dpkg -x) and checks
#   - the files of each package at their paths, and the icon sizes;
#   - the dependencies that dpkg-shlibdeps computed, and the CJK font;
#   - lintian: no error or warning for either package (the manual pages, the
#     copyright file and the changelog included);
#   - the desktop entry (desktop-file-validate) and the AppStream metadata
#     (appstreamcli validate --no-net), and that what they name exists;
#   - that the installed client starts: on the offscreen platform it stays up
#     waiting for input without printing anything, and on an X server (Xvfb) it
#     maps the login window, whose WM_CLASS is the desktop entry's StartupWMClass;
#   - that the installed sandbox starts and the client is pointed at it.
#
#   tests/package/check-deb.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/support/xvfb.sh
source "$source_dir/tests/support/xvfb.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/zonary-package-test.XXXXXX")
pids=()
failures=0

cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# ---- build and unpack
"$source_dir/scripts/package" --from-build "$build" "$work/debs"
client_deb=$(echo "$work"/debs/zonary_*.deb)
sandbox_deb=$(echo "$work"/debs/zonary-sandbox_*.deb)
root="$work/root"
mkdir -p "$root"
dpkg -x "$client_deb" "$root"
dpkg -x "$sandbox_deb" "$root"

# ---- files at their paths, each in its own package
icon_sizes=(16 22 24 32 48 64 128 256)
client_files=(
    ./usr/bin/zonary
    ./usr/share/applications/zonary.desktop
    ./usr/share/icons/hicolor/scalable/apps/zonary.svg
    ./usr/share/metainfo/example.zonary.Zonary.metainfo.xml
    ./usr/share/man/man1/zonary.1.gz
    ./usr/share/doc/zonary/copyright
    ./usr/share/doc/zonary/changelog.Debian.gz
    ./usr/share/lintian/overrides/zonary
)
for size in "${icon_sizes[@]}"; do
    client_files+=("./usr/share/icons/hicolor/${size}x${size}/apps/zonary.png")
done
sandbox_files=(./usr/bin/zonary-sandbox ./usr/share/man/man1/zonary-sandbox.1.gz
    ./usr/share/doc/zonary-sandbox/copyright ./usr/share/doc/zonary-sandbox/changelog.Debian.gz
    ./usr/share/lintian/overrides/zonary-sandbox)

# The regular files of a package, one path a line.
package_files() {
    dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sort
}
expected_client=$(printf '%s\n' "${client_files[@]}" | sort)
expected_sandbox=$(printf '%s\n' "${sandbox_files[@]}" | sort)
if [ "$(package_files "$client_deb")" != "$expected_client" ]; then
    fail "client package contents differ:"
    diff <(echo "$expected_client") <(package_files "$client_deb") >&2 || true
fi
if [ "$(package_files "$sandbox_deb")" != "$expected_sandbox" ]; then
    fail "sandbox package contents differ:"
    diff <(echo "$expected_sandbox") <(package_files "$sandbox_deb") >&2 || true
fi
for path in ./usr/bin/zonary ./usr/bin/zonary-sandbox; do
    [ -x "$root/$path" ] || fail "$path is not executable"
    file -b "$root/$path" | grep -q 'ELF.*executable' || fail "$path is not an ELF executable: $(file -b "$root/$path")"
    if file -b "$root/$path" | grep -q 'not stripped'; then fail "$path is not stripped"; fi
done
for size in "${icon_sizes[@]}"; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/zonary.png"
    [ -f "$png" ] || continue
    file -b "$png" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" \
        || fail "${size}x${size} icon is $(file -b "$png")"
done
svg="$root/usr/share/icons/hicolor/scalable/apps/zonary.svg"
if [ -f "$svg" ]; then
    file -b "$svg" | grep -q 'SVG' || fail "the scalable icon is $(file -b "$svg")"
fi

# ---- dependencies from dpkg-shlibdeps (none are listed by hand)
client_depends=$(dpkg-deb -f "$client_deb" Depends)
sandbox_depends=$(dpkg-deb -f "$sandbox_deb" Depends)
for dependency in libc6 libqt5core5a libqt5gui5 libqt5widgets5 libqt5network5; do
    grep -qE "(^|, )$dependency( |,|$)" <<<"$client_depends" || fail "client does not depend on $dependency: $client_depends"
done
for dependency in libc6 libqt5core5a libsqlite3-0; do
    grep -qE "(^|, )$dependency( |,|$)" <<<"$sandbox_depends" || fail "sandbox does not depend on $dependency: $sandbox_depends"
done
# Every label has Chinese text: without a CJK font it is a row of empty boxes.
grep -qE "(^|, )fonts-noto-cjk \| fonts-wqy-microhei(,|$)" <<<"$client_depends" \
    || fail "client does not depend on a CJK font: $client_depends"
if grep -q 'fonts-' <<<"$sandbox_depends"; then fail "the sandbox depends on a font: $sandbox_depends"; fi
if grep -q 'libqt5widgets5' <<<"$sandbox_depends"; then fail "the sandbox depends on Qt Widgets: $sandbox_depends"; fi
[ "$(dpkg-deb -f "$client_deb" Package)" = zonary ] || fail "client package name"
[ "$(dpkg-deb -f "$sandbox_deb" Package)" = zonary-sandbox ] || fail "sandbox package name"

# ---- manual pages and Debian documents, then lintian over both packages
for page in zonary zonary-sandbox; do
    gz="$root/usr/share/man/man1/$page.1.gz"
    [ -f "$gz" ] || continue
    gzip -t "$gz" || fail "$page.1.gz is not gzip data"
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$gz" 2>"$work/man-$page.err") || fail "man cannot show $page(1)"
    [ -s "$work/man-$page.err" ] && fail "man warns about $page(1): $(cat "$work/man-$page.err")"
    grep -q "^NAME" <<<"$rendered" && grep -q "^ *$page - " <<<"$rendered" || fail "$page(1) has no NAME line for $page"
done
if ! command -v lintian >/dev/null; then
    fail "lintian is not installed (scripts/bootstrap installs it)"
else
    for deb in "$client_deb" "$sandbox_deb"; do
        # Errors and warnings fail; the informational tags are shown for the reader.
        lintian --fail-on error,warning --info "$deb" >"$work/lintian.log" 2>&1 \
            || fail "lintian $(basename "$deb"):$(printf '\n'; cat "$work/lintian.log")"
    done
fi

# ---- desktop entry and metadata
desktop="$root/usr/share/applications/zonary.desktop"
metainfo="$root/usr/share/metainfo/example.zonary.Zonary.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"

desktop_key() {
    sed -n "s/^$1=//p" "$desktop"
}
for key in Name GenericName Comment Exec Icon; do
    [ -n "$(desktop_key "$key")" ] || fail "desktop entry has no $key"
done
[ "$(desktop_key Terminal)" = false ] || fail "desktop entry: Terminal is not false"
[ "$(desktop_key Categories)" = "Network;" ] || fail "desktop entry: Categories is $(desktop_key Categories)"
exec_program=$(desktop_key Exec | cut -d' ' -f1)
[ -x "$root/usr/bin/$exec_program" ] || fail "Exec names $exec_program, which the package does not install in usr/bin"
icon=$(desktop_key Icon)
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "Icon $icon has no 48x48 picture"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon $icon has no scalable picture"
grep -q '<launchable type="desktop-id">zonary.desktop</launchable>' "$metainfo" \
    || fail "metadata does not launch zonary.desktop"
grep -q '<id>example.zonary.Zonary</id>' "$metainfo" || fail "metadata id does not match its file name"
grep -qE '<screenshot type="default">' "$metainfo" || fail "metadata has no default screenshot"
grep -qE '<image>https?://[^<]+\.png</image>' "$metainfo" || fail "metadata screenshot has no picture address"
grep -q '<description>' "$metainfo" || fail "metadata has no description"
description=$(sed -n '/<description>/,/<\/description>/p' "$metainfo" | tr -s ' \n' '  ')
for subject in 'zone file' 'export' 'import' 'batch jobs'; do
    grep -qi "$subject" <<<"$description" || fail "metadata description does not mention $subject"
done

# ---- the installed programs start
home="$work/home"
mkdir -p "$home/config" "$home/data" "$home/cache"
mkdir -m 700 "$home/runtime"
clean_env=(env -i PATH="$root/usr/bin:/usr/bin:/bin" HOME="$home" XDG_CONFIG_HOME="$home/config"
    XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" LANG=C.UTF-8)

"${clean_env[@]}" zonary-sandbox --seed demo --port 0 --db "$work/sandbox.db" >"$work/sandbox.out" 2>&1 &
pids+=($!)
sandbox_port=""
for _ in $(seq 1 100); do
    sandbox_port=$(sed -n 's/^port=//p' "$work/sandbox.out")
    [ -n "$sandbox_port" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$sandbox_port" ]; then
    fail "the installed sandbox did not start:"
    cat "$work/sandbox.out" >&2
    sandbox_port=9 # the client then starts against a closed port
fi
client_env=("${clean_env[@]}" ZONARY_API_BASE_URL="http://127.0.0.1:$sandbox_port"
    ZONARY_SITE_BASE_URL="http://127.0.0.1:$sandbox_port" ZONARY_HOME_URL="http://127.0.0.1:$sandbox_port/"
    ZONARY_WECHAT_BASE_URL="http://127.0.0.1:$sandbox_port")

# Offscreen: the client waits for the user (stays up) and has nothing to complain about.
"${client_env[@]}" QT_QPA_PLATFORM=offscreen "$exec_program" >"$work/offscreen.log" 2>&1 &
client=$!
pids+=("$client")
for _ in $(seq 1 50); do
    kill -0 "$client" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$client" 2>/dev/null; then
    kill "$client"
else
    wait "$client" && status=0 || status=$?
    fail "the installed client ended within 5 s on the offscreen platform (status $status)"
fi
if [ -s "$work/offscreen.log" ]; then
    fail "the installed client printed on the offscreen platform:"
    cat "$work/offscreen.log" >&2
fi

# An X server: the login window is mapped, and the window manager can match it
# to the desktop entry through its WM_CLASS.
#
# Waits for the client's login window on the current Xvfb; sets window (empty
# when none was mapped while the client ran).
await_login_window() {
    window=""
    for _ in $(seq 1 100); do
        # Top-level windows named "Zonary", 900 x 600 (the login window's size).
        window=$(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Zonary": .* 900x600+.*/\1/p' | head -n 1)
        if [ -n "$window" ] && xwininfo -id "$window" | grep -q 'Map State: IsViewable'; then
            return 0
        fi
        window=""
        kill -0 "$client" 2>/dev/null || return 0
        sleep 0.1
    done
}

xvfb_started=false
for attempt in 1 2 3; do
    zonary_start_xvfb "$work" || break
    xvfb_started=true
    pids+=("$ZONARY_XVFB_PID")
    export DISPLAY="$ZONARY_XVFB_DISPLAY"
    "${client_env[@]}" DISPLAY="$ZONARY_XVFB_DISPLAY" QT_QPA_PLATFORM=xcb "$exec_program" >"$work/xcb.log" 2>&1 &
    client=$!
    pids+=("$client")
    await_login_window
    # A server that answered the helper's probe and then refused the client (seen
    # under load: the client's connection was refused, and a probe right after it
    # was answered) says nothing about the package: try a new one.
    if [ -z "$window" ] && [ "$attempt" -lt 3 ] && ! kill -0 "$client" 2>/dev/null \
        && grep -q 'could not connect to display' "$work/xcb.log"; then
        echo "the client could not connect to Xvfb $DISPLAY (attempt $attempt); starting another" >&2
        kill "$ZONARY_XVFB_PID" 2>/dev/null || true
        wait "$ZONARY_XVFB_PID" 2>/dev/null || true
        continue
    fi
    break
done
if ! $xvfb_started; then
    fail "Xvfb did not start"
else
    if [ -z "$window" ]; then
        fail "no login window appeared on the X server; windows:"
        xwininfo -root -children >&2 || true
        cat "$work/xcb.log" >&2
    else
        wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = //p')
        startup_class=$(desktop_key StartupWMClass)
        # WM_CLASS holds the instance name and the class name; a launcher matches either.
        grep -qE "(^|, )\"$startup_class\"(,|$)" <<<"$wm_class" \
            || fail "StartupWMClass=$startup_class does not match the window's WM_CLASS $wm_class"
        kill -0 "$client" 2>/dev/null || fail "the client ended after showing its window"
    fi
    kill "$client" 2>/dev/null || true
    if [ -s "$work/xcb.log" ]; then
        fail "the installed client printed on the X server:"
        cat "$work/xcb.log" >&2
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "package checks: $failures failed" >&2
    exit 1
fi
echo "package checks: all passed ($(basename "$client_deb"), $(basename "$sandbox_deb"))"
