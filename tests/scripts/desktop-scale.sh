#!/usr/bin/env bash
# The scale the client takes on a real X server, as main sets it up: the desktop's
# Xft.dpi among the root window's resources (what xrdb loads), read before Qt
# connects. The window-size test's checks run in a process started this way:
#   - Xft.dpi 144: the window at 1.5x, nothing clipped, the pictures from their
#     @2x copies;
#   - Xft.dpi 120: at 1.25x;
#   - no Xft.dpi: Qt has only the screen's physical density (Xvfb reports about
#     100 dpi), and the scale stays at 1x.
#
#   tests/scripts/desktop-scale.sh WINDOW_SIZE_TEST_PROGRAM
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 WINDOW_SIZE_TEST_PROGRAM" >&2
    exit 2
fi
program=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/support/xvfb.sh
source "$source_dir/tests/support/xvfb.sh"

for tool in Xvfb xprop xwininfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (scripts/bootstrap installs it)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zonary-desktop-scale.XXXXXX")
ZONARY_XVFB_PID=""
cleanup() {
    if [ -n "$ZONARY_XVFB_PID" ]; then
        kill "$ZONARY_XVFB_PID" 2>/dev/null || true
        wait "$ZONARY_XVFB_PID" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# One case: the resources to set (empty: none), the scale the window must have.
# A test process that cannot connect to the X server gets a fresh one, up to
# three times.
run_case() {
    local resources=$1 scale=$2 attempt
    for attempt in 1 2 3; do
        # Kept as it is when xprop, the last client, goes (no reset).
        zonary_start_xvfb "$work" 2400x1600x24 -noreset || { echo "FAIL: Xvfb did not start" >&2; return 1; }
        if [ -n "$resources" ]; then
            xprop -display "$ZONARY_XVFB_DISPLAY" -root -format RESOURCE_MANAGER 8s \
                -set RESOURCE_MANAGER "$resources"
        fi
        local status=0
        # In the sanitizer build: libxkbcommon copies the X server's atom names with
        # strndup from buffers without a final NUL, which the sanitizer's strndup
        # check reports inside the X platform plug-in (as tests/scripts/qr-signin.sh
        # says); only that check is left out. Widgets need no OpenGL: the platform
        # plug-in loads none, whose driver's allocations LeakSanitizer would report
        # from a library unloaded by then.
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_strndup=0" env -u QT_FONT_DPI -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_SCALE_FACTOR_ROUNDING_POLICY \
            QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none DISPLAY="$ZONARY_XVFB_DISPLAY" ZONARY_TEST_SCALE="$scale" \
            "$program" nothingIsClippedAtTheDefaultSize picturesTakeTheirDenserCopies \
            >"$work/run.log" 2>&1 || status=$?
        kill "$ZONARY_XVFB_PID" 2>/dev/null || true
        wait "$ZONARY_XVFB_PID" 2>/dev/null || true
        ZONARY_XVFB_PID=""
        if [ "$status" -eq 0 ] && ! grep -q 'FAIL!\|SKIP ' "$work/run.log" \
            && grep -q 'PASS   : TestWindowSize::nothingIsClippedAtTheDefaultSize(English)' "$work/run.log" \
            && grep -q 'PASS   : TestWindowSize::picturesTakeTheirDenserCopies()' "$work/run.log"; then
            echo "ok: ${resources:-no resources} gives ${scale}x"
            return 0
        fi
        if [ "$attempt" -lt 3 ] && grep -q 'could not connect to display' "$work/run.log"; then
            echo "the test could not connect to the X server (attempt $attempt); starting another" >&2
            continue
        fi
        echo "FAIL: ${resources:-no resources} should give ${scale}x" >&2
        cat "$work/run.log" >&2
        return 1
    done
}

run_case $'Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1' 1.5
run_case $'Xft.dpi:\t120' 1.25
run_case '' 1
