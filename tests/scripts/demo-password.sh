#!/usr/bin/env bash
# The demo password that scripts/run prints: starts the sandbox the way
# scripts/run does (scripts/lib/demo-sandbox.sh) on 127.0.0.1, port 0, and signs
# in on the sandbox's web login page to prove which passwords work:
#   - a restart on the same database keeps the password (and it signs in; the
#     random one the restarted sandbox printed does not);
#   - the account file beside the database is owner-only (0600), also when an
#     older file was readable by others;
#   - a new database, and a deleted one, get a new password.
#
#   tests/scripts/demo-password.sh SANDBOX_PROGRAM
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 SANDBOX_PROGRAM" >&2
    exit 2
fi
sandbox=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/lib/demo-sandbox.sh
source "$source_dir/scripts/lib/demo-sandbox.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/zonary-demo-password.XXXXXX")
failures=0
cleanup() {
    zonary_stop_demo_sandbox
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

start() {
    # Twice at most: in a full parallel test run a sandbox has been seen to end
    # before its first line of output, killed from outside (see the status the
    # start prints). What this test checks begins once a sandbox runs.
    local attempt
    for attempt in 1 2; do
        if zonary_start_demo_sandbox "$sandbox" "$1" 0 "$work/sandbox.log"; then
            return 0
        fi
        echo "the sandbox did not start on $1 (attempt $attempt)" >&2
    done
    echo "FAIL: the sandbox did not start on $1" >&2
    exit 1
}

# The password the sandbox itself printed at its last start (its seed's random one).
printed_password() {
    sed -n 's/^demo-password=//p' "$work/sandbox.log" | head -n 1
}

# Signs in on the web login page; true when the sandbox accepts the password.
signs_in() {
    local password=$1 jar="$work/cookies" page csrf status
    rm -f "$jar"
    page=$(curl -sS --noproxy '*' -c "$jar" -b "$jar" "http://127.0.0.1:$ZONARY_SANDBOX_PORT/member/login")
    csrf=$(sed -n 's/.*name="csrf" value="\([^"]*\)".*/\1/p' <<<"$page" | head -n 1)
    if [ -z "$csrf" ]; then
        echo "FAIL: no csrf field on the login page" >&2
        return 2
    fi
    status=$(curl -sS --noproxy '*' -o /dev/null -w '%{http_code}' -c "$jar" -b "$jar" \
        --data-urlencode "csrf=$csrf" --data-urlencode "email=$ZONARY_DEMO_EMAIL" \
        --data-urlencode "password=$password" "http://127.0.0.1:$ZONARY_SANDBOX_PORT/member/login")
    case "$status" in
        302 | 303) return 0 ;;
        401) return 1 ;;
        *)
            echo "FAIL: the login page answered $status" >&2
            return 2
            ;;
    esac
}

expect_sign_in() { # password, what
    local status=0
    signs_in "$1" || status=$?
    [ "$status" -eq 0 ] || fail "$2 does not sign in"
}

expect_refused() { # password, what
    local status=0
    signs_in "$1" || status=$?
    [ "$status" -eq 1 ] || fail "$2 is not refused"
}

mode_of() {
    stat -c '%a' "$1"
}

mkdir -p "$work/data" "$work/other"
db="$work/data/sandbox-demo.db"
account=$(zonary_demo_account_file "$db")

# First start: a new database, a new password, kept beside it.
start "$db"
first=$ZONARY_DEMO_PASSWORD
[ -n "$first" ] || fail "no demo password on the first start"
[ "$account" = "$work/data/sandbox-demo.account" ] || fail "account file at $account"
[ "$(mode_of "$account")" = 600 ] || fail "account file mode $(mode_of "$account") after the first start"
grep -qx "demo-password=$first" "$account" || fail "account file does not hold the password"
expect_sign_in "$first" "the first start's password"
zonary_stop_demo_sandbox

# Restart on the same database (with an account file others could read).
chmod 644 "$account"
start "$db"
[ "$ZONARY_DEMO_PASSWORD" = "$first" ] || fail "restart changed the password ($first -> $ZONARY_DEMO_PASSWORD)"
[ "$(printed_password)" != "$first" ] || fail "the restarted sandbox printed the kept password itself; the check proves nothing"
expect_sign_in "$first" "the kept password after a restart"
expect_refused "$(printed_password)" "the restarted sandbox's own random password"
[ "$(mode_of "$account")" = 600 ] || fail "account file mode $(mode_of "$account") after a restart"
zonary_stop_demo_sandbox

# A new database elsewhere: a new password, and the old one does not sign in there.
other_db="$work/other/sandbox-demo.db"
start "$other_db"
other=$ZONARY_DEMO_PASSWORD
[ "$other" != "$first" ] || fail "a new database got the old password"
expect_sign_in "$other" "the new database's password"
expect_refused "$first" "the other database's password"
zonary_stop_demo_sandbox

# The first database deleted: a new password even though its account file is still there.
rm -f "$db" "$db-wal" "$db-shm"
start "$db"
[ "$ZONARY_DEMO_PASSWORD" != "$first" ] || fail "a deleted database's password came back"
grep -qx "demo-password=$ZONARY_DEMO_PASSWORD" "$account" || fail "account file not updated for the new database"
expect_sign_in "$ZONARY_DEMO_PASSWORD" "the recreated database's password"
expect_refused "$first" "the deleted database's password"
zonary_stop_demo_sandbox

if [ "$failures" -ne 0 ]; then
    echo "demo password checks: $failures failed" >&2
    exit 1
fi
echo "demo password checks: all passed"
