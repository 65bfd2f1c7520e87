#!/usr/bin/env bash
# What a screen reader finds in the real client: the client shown on an X server
# (Xvfb) with Qt's AT-SPI bridge on, in a D-Bus session of its own with its own
# accessibility bus, signed in to a sandbox of its own, and its windows read and
# pressed over AT-SPI (tests/scripts/atspi_walk.py says what is checked).
#
#   tests/scripts/atspi-walk.sh CLIENT_PROGRAM SANDBOX_PROGRAM
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 CLIENT_PROGRAM SANDBOX_PROGRAM" >&2
    exit 2
fi
client=$(realpath "$1")
sandbox=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/lib/demo-sandbox.sh
source "$source_dir/scripts/lib/demo-sandbox.sh"
# shellcheck source=tests/support/xvfb.sh
source "$source_dir/tests/support/xvfb.sh"

# The system's Python: python3-pyatspi is a Debian package.
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb xwininfo dbus-run-session dbus-send "$launcher" "$python"; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (scripts/bootstrap installs it)" >&2
        exit 1
    fi
done
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
    echo "FAIL: python3-pyatspi is missing (scripts/bootstrap installs it)" >&2
    exit 1
fi

# Exit status of the session when the client could not connect to the X server.
no_display=75

# ---- inside the private D-Bus session (the script runs itself there)
if [ "${ZONARY_ATSPI_IN_SESSION:-}" = 1 ]; then
    work=$ZONARY_ATSPI_WORK
    # Everything in the session keeps its files in the test's folder: the
    # accessibility bus's socket is made under XDG_RUNTIME_DIR (else under the
    # home folder, where walks running side by side would share it).
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
    client_pid=""
    launcher_pid=""
    stop() {
        local pid
        for pid in $client_pid $launcher_pid; do
            kill "$pid" 2>/dev/null || true
        done
        for pid in $client_pid $launcher_pid; do
            wait "$pid" 2>/dev/null || true
        done
    }
    trap stop EXIT

    (
        zonary_export_demo_client_env "$ZONARY_SANDBOX_PORT" "$ZONARY_DEMO_TLS_CA"
        export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=C.UTF-8 LC_ALL=C.UTF-8
        unset LANGUAGE LC_MESSAGES
        # As in qr-signin.sh: the sanitizer's strndup check trips over the X
        # server's atom names in libxkbcommon, before any of our code runs.
        export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_strndup=0"
        exec "$client"
    ) >"$work/client.log" 2>&1 &
    client_pid=$!

    # The login window first. Qt's bridge registers the application with the
    # accessibility registry once the accessibility bus appears; a bridge that
    # finds the bus while the application is still starting loses its
    # registration (seen: "Not connected to D-Bus server", and the application
    # never shows in the registry). So the bus is started once the window shows.
    shown=""
    for _ in $(seq 1 600); do
        if xwininfo -root -children 2>/dev/null | grep -q ' "Zonary": '; then
            shown=1
            break
        fi
        kill -0 "$client_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$shown" ]; then
        if grep -q 'could not connect to display' "$work/client.log"; then
            exit "$no_display"
        fi
        echo "FAIL: the client showed no window" >&2
        exit 1
    fi

    # DISPLAY is left out: with it the launcher also announces the bus on the X
    # server's root window, which the bridge reads at start-up, the case above.
    env -u DISPLAY "$launcher" >"$work/launcher.log" 2>&1 &
    launcher_pid=$!
    address=""
    for _ in $(seq 1 300); do
        address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
            org.a11y.Bus.GetAddress 2>/dev/null || true)
        [ -n "$address" ] && break
        kill -0 "$launcher_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$address" ]; then
        echo "FAIL: the accessibility bus did not start" >&2
        cat "$work/launcher.log" >&2
        exit 1
    fi

    status=0
    "$python" "$source_dir/tests/scripts/atspi_walk.py" "$ZONARY_DEMO_EMAIL" "$ZONARY_DEMO_PASSWORD" || status=$?
    if ! kill -0 "$client_pid" 2>/dev/null; then
        echo "FAIL: the client ended during the walk" >&2
        status=1
    fi
    exit "$status"
fi

# ---- outside: the sandbox, the X server, the session
work=$(mktemp -d "${TMPDIR:-/tmp}/zonary-atspi.XXXXXX")
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    zonary_stop_demo_sandbox
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$work/client.log" ]; then
        echo "--- client output" >&2
        cat "$work/client.log" >&2
    fi
    exit 1
}

mkdir -p "$work/data/zonary" "$work/home" "$work/config" "$work/cache"
mkdir -m 700 "$work/runtime"
log="$work/sandbox.log"
started=""
for attempt in 1 2; do
    if zonary_start_demo_sandbox "$sandbox" "$work/data/zonary/sandbox-demo.db" 0 "$log" --tls-port 0; then
        started=1
        break
    fi
    echo "the sandbox did not start (attempt $attempt)" >&2
done
[ -n "$started" ] || fail "the sandbox did not start"
zonary_wait_demo_tls "$log" || fail "the sandbox reported no TLS port and CA"

export ZONARY_ATSPI_IN_SESSION=1 ZONARY_ATSPI_WORK="$work"
export ZONARY_SANDBOX_PORT ZONARY_DEMO_TLS_CA ZONARY_DEMO_EMAIL ZONARY_DEMO_PASSWORD
# A client that cannot connect to the X server gets a fresh one, up to three times.
status=1
for display_attempt in 1 2 3; do
    zonary_start_xvfb "$work" || fail "Xvfb did not start"
    xvfb_pid=$ZONARY_XVFB_PID
    status=0
    DISPLAY="$ZONARY_XVFB_DISPLAY" dbus-run-session -- "$0" "$client" "$sandbox" || status=$?
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    [ "$status" -eq "$no_display" ] || break
    echo "the client could not connect to the X server (attempt $display_attempt)" >&2
done

# The sanitizer build's client reports what it finds on its output.
if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/client.log"; then
    fail "the sanitizers reported an error in the client"
fi
[ "$status" -eq 0 ] || fail "the walk over AT-SPI failed (status $status)"
echo "AT-SPI walk of the client's windows: passed"
