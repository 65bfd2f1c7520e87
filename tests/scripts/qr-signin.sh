#!/usr/bin/env bash
# WeChat QR sign-in as a newcomer does it with scripts/run: the sandbox started
# the way scripts/run starts it (scripts/lib/demo-sandbox.sh, with its TLS port),
# the client given the environment scripts/run gives it (the sandbox's addresses,
# its CA through ZONARY_EXTRA_CA_CERTS), shown on an X server (Xvfb), and the
# phone played on the sandbox's phone page with HTTP requests as its forms send
# them:
#   - a click on the 微信登录 tab loads the QR-connect page and its picture, and
#     the status poll over verified TLS starts;
#   - opening the phone page scans (the client's next poll reports 404 back),
#     its cancel button cancels (403), opening it again scans again;
#   - a wrong password on the phone page is refused and signs nothing in;
#   - the demo account's e-mail and password confirm: the client exchanges the
#     code, checks the device, and its main window replaces the login window.
#
#   tests/scripts/qr-signin.sh CLIENT_PROGRAM SANDBOX_PROGRAM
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

for tool in Xvfb xdotool xwininfo curl; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (scripts/bootstrap installs it)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zonary-qr-signin.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    zonary_stop_demo_sandbox
    rm -rf "$work"
}
trap cleanup EXIT

log="$work/sandbox.log"
fail() {
    echo "FAIL: $*" >&2
    echo "--- sandbox log" >&2
    cat "$log" >&2 || true
    if [ -s "$work/client.log" ]; then
        echo "--- client output" >&2
        cat "$work/client.log" >&2
    fi
    exit 1
}

# Waits until the sandbox log has a line matching the pattern (grep -E, whole line).
await_log() { # pattern, what
    local _
    for _ in $(seq 1 600); do
        grep -qxE "$1" "$log" && return 0
        kill -0 "$client_pid" 2>/dev/null || fail "the client ended while waiting for: $2"
        sleep 0.1
    done
    fail "$2 (no line '$1' in the sandbox log)"
}

count_log() {
    grep -cxE "$1" "$log" || true
}

# ---- the sandbox, as scripts/run starts it (any free ports here)
mkdir -p "$work/data/zonary" "$work/home" "$work/config" "$work/cache"
mkdir -m 700 "$work/runtime"
db="$work/data/zonary/sandbox-demo.db"
started=""
for attempt in 1 2; do
    if zonary_start_demo_sandbox "$sandbox" "$db" 0 "$log" --tls-port 0; then
        started=1
        break
    fi
    echo "the sandbox did not start (attempt $attempt)" >&2
done
[ -n "$started" ] || fail "the sandbox did not start"
zonary_wait_demo_tls "$log" || fail "the sandbox reported no TLS port and CA"
port=$ZONARY_SANDBOX_PORT
base="http://127.0.0.1:$port"

# ---- an X server and the client, with scripts/run's environment and nothing of
# the user's. A client that cannot connect to the X server (seen once under a
# parallel test run, with a server that had accepted xwininfo) gets a fresh
# server, up to three times.
start_client() {
    (
        zonary_export_demo_client_env "$port" "$ZONARY_DEMO_TLS_CA"
        export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
        export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
        # In the sanitizer build: the address sanitizer's strndup check reads one byte
        # past the X server's atom names, which libxkbcommon copies with strndup from
        # buffers that are not NUL-terminated (a false report inside the X platform
        # plug-in, before any of our code runs). Only that check is left out.
        export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_strndup=0"
        exec "$client"
    ) >"$work/client.log" 2>&1 &
    client_pid=$!
}

# Top-level windows named "Zonary" that are shown, as "id widthxheight+x+y".
shown_windows() {
    local id
    xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Zonary": .*/\1/p' | while read -r id; do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        xwininfo -id "$id" | sed -n "s/^ *-geometry \\(.*\\)/$id \\1/p"
    done
}

login=""
for display_attempt in 1 2 3; do
    zonary_start_xvfb "$work" || fail "Xvfb did not start"
    pids+=("$ZONARY_XVFB_PID")
    export DISPLAY="$ZONARY_XVFB_DISPLAY"
    start_client
    pids+=("$client_pid")
    for _ in $(seq 1 300); do
        # The login window is 900 x 600.
        login=$(shown_windows | sed -n 's/^\(0x[0-9a-f]*\) 900x600+.*/\1/p' | head -n 1)
        [ -n "$login" ] && break
        kill -0 "$client_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$login" ] && break
    if kill -0 "$client_pid" 2>/dev/null || ! grep -q 'could not connect to display' "$work/client.log"; then
        break
    fi
    echo "the client could not connect to the X server $DISPLAY (attempt $display_attempt)" >&2
    kill "$ZONARY_XVFB_PID" 2>/dev/null || true
    wait "$ZONARY_XVFB_PID" 2>/dev/null || true
done
if [ -z "$login" ] && ! kill -0 "$client_pid" 2>/dev/null; then
    fail "the client ended before showing its login window"
fi
[ -n "$login" ] || fail "no login window appeared"
# The windows are drawn without OpenGL: no driver of it is loaded (a vendor
# library of the GL dispatcher, or a DRI driver).
if grep -qE '/libGLX_[^/]*\.so|_dri\.so' "/proc/$client_pid/maps"; then
    fail "the client loaded an OpenGL driver: $(grep -oE '[^/]*(libGLX_|_dri)[^/]*\.so[^ ]*' "/proc/$client_pid/maps" | sort -u | tr '\n' ' ')"
fi
await_log 'GET / 200' "the client's early request at start-up did not reach the sandbox"

# ---- the 微信登录 tab: the tab bar is the top of the 350-wide tab widget at
# (275, 150) in the login window, two 160 x 40 tabs; the second one is WeChat.
xdotool mousemove --window "$login" 515 170 click 1
await_log 'GET /connect/qrconnect 200 uuid=[0-9a-f]+' "clicking the 微信登录 tab loaded no QR-connect page"
await_log 'GET /connect/qrcode 200' "the client did not fetch the QR picture"

# The phone: opening its page scans the newest code.
phone_page() {
    curl -sS --noproxy '*' -o "$work/phone.html" -w '%{http_code}' "$@" || echo "no-answer"
}
status=$(phone_page "$base/connect/confirm")
[ "$status" = 200 ] || fail "the phone page answered $status"
uuid=$(sed -n 's/.*name="uuid" value="\([0-9a-f]*\)".*/\1/p' "$work/phone.html" | head -n 1)
[ -n "$uuid" ] || fail "the phone page has no form for the code"
await_log 'GET /connect/l/qrconnect last= 404' "the client's status poll over TLS did not report the scan"

# Its cancel button.
status=$(phone_page --data-urlencode "uuid=$uuid" --data-urlencode "action=cancel" "$base/connect/confirm")
[ "$status" = 200 ] || fail "cancelling on the phone page answered $status"
await_log 'GET /connect/l/qrconnect last=404 403' "the client did not poll on after the scan with &last=404"

# Scanned again, then a wrong password: refused, nothing signs in.
status=$(phone_page "$base/connect/confirm?uuid=$uuid")
[ "$status" = 200 ] || fail "scanning again answered $status"
await_log 'GET /connect/l/qrconnect last=403 404' "the client did not poll on after the cancel with &last=403"
status=$(phone_page --data-urlencode "uuid=$uuid" --data-urlencode "email=$ZONARY_DEMO_EMAIL" \
    --data-urlencode "password=not-$ZONARY_DEMO_PASSWORD" --data-urlencode "action=confirm" "$base/connect/confirm")
[ "$status" = 401 ] || fail "a wrong password on the phone page answered $status"
# The code is still waiting: the right password below confirms it (a confirmed
# code would answer 409), and the client exchanges a code exactly once.
[ "$(count_log 'POST /api/user/wxlogin/.*')" = 0 ] || fail "a wrong password signed the client in"

# The demo account's e-mail and password, as scripts/run prints them.
status=$(phone_page --data-urlencode "uuid=$uuid" --data-urlencode "email=$ZONARY_DEMO_EMAIL" \
    --data-urlencode "password=$ZONARY_DEMO_PASSWORD" --data-urlencode "action=confirm" "$base/connect/confirm")
[ "$status" = 200 ] || fail "confirming on the phone page answered $status"
await_log 'GET /connect/l/qrconnect last=404 405' "the client's poll did not see the confirmation"
await_log 'POST /api/user/wxlogin/ 0' "the client did not exchange the one-time code"
await_log 'POST /api/user/chkcpuid/ .*' "the client did not check the device"

# The main window replaces the login window, and loads the account's domains.
main=""
for _ in $(seq 1 300); do
    windows=$(shown_windows)
    if ! grep -q "^$login " <<<"$windows"; then
        main=$(grep -v "^$login " <<<"$windows" | head -n 1 | cut -d' ' -f1 || true)
        [ -n "$main" ] && break
    fi
    kill -0 "$client_pid" 2>/dev/null || fail "the client ended after the confirmation"
    sleep 0.1
done
[ -n "$main" ] || fail "no main window replaced the login window; shown: $(shown_windows | tr '\n' ' ')"
await_log 'POST /api/domain/list/ 0' "the main window did not load the domain list"
[ "$(count_log 'POST /api/user/wxlogin/.*')" = 1 ] || fail "the code was exchanged more than once"

echo "QR sign-in with scripts/run's sandbox and environment: passed"
