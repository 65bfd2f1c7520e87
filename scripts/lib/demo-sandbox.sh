# shellcheck shell=bash
# Starting the sandbox with its demo data so that the demo account keeps one
# password per database. Sourced by scripts/run and by the tests.
#
# The sandbox's demo seed gives the demo account a new random password on every
# start. The first start on a database keeps that password in the account file
# beside the database ("<database without .db>.account", owner-only, 0600);
# later starts on the same database set the account back to it with the
# sandbox's set-password command, so a remembered password keeps working. A new
# (or deleted) database gets a new password.

# The account file that belongs to a database.
zonary_demo_account_file() {
    local db=$1
    echo "${db%.db}.account"
}

# zonary_start_demo_sandbox SANDBOX_PROGRAM DATABASE PORT LOG [SANDBOX OPTIONS...]
#
# Starts the sandbox in the background on 127.0.0.1:PORT (0 picks a free port)
# with the demo seed, and sets
#   ZONARY_SANDBOX_PID   the sandbox's process id
#   ZONARY_SANDBOX_PORT  the port it listens on
#   ZONARY_DEMO_EMAIL, ZONARY_DEMO_PASSWORD   the demo account to sign in with
# Returns non-zero (the sandbox stopped, its output on stderr) when it does not start.
zonary_start_demo_sandbox() {
    local program=$1 db=$2 port=$3 log=$4
    shift 4
    local account stored=""
    account=$(zonary_demo_account_file "$db")
    if [ -e "$db" ]; then
        if [ -r "$account" ]; then
            stored=$(sed -n 's/^demo-password=//p' "$account" | head -n 1)
        fi
    else
        # A new database: whatever the old file says belongs to a database that is gone.
        rm -f "$account"
    fi

    ZONARY_SANDBOX_PID=""
    ZONARY_SANDBOX_PORT=""
    ZONARY_DEMO_EMAIL=""
    ZONARY_DEMO_PASSWORD=""
    "$program" --seed demo --port "$port" --db "$db" "$@" >"$log" 2>&1 &
    ZONARY_SANDBOX_PID=$!

    # The first lines are port=, demo-email= and demo-password=.
    local _ fresh=""
    # A generous bound: seeding the demo data takes long on a loaded machine.
    for _ in $(seq 1 1200); do
        if grep -q '^demo-password=' "$log" 2>/dev/null; then
            break
        fi
        if ! kill -0 "$ZONARY_SANDBOX_PID" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    ZONARY_SANDBOX_PORT=$(sed -n 's/^port=//p' "$log" | head -n 1)
    ZONARY_DEMO_EMAIL=$(sed -n 's/^demo-email=//p' "$log" | head -n 1)
    fresh=$(sed -n 's/^demo-password=//p' "$log" | head -n 1)
    if [ -z "$ZONARY_SANDBOX_PORT" ] || [ -z "$ZONARY_DEMO_EMAIL" ] || [ -z "$fresh" ]; then
        echo "the sandbox did not start:" >&2
        cat "$log" >&2
        if ! kill -0 "$ZONARY_SANDBOX_PID" 2>/dev/null; then
            local status=0
            wait "$ZONARY_SANDBOX_PID" 2>/dev/null || status=$?
            echo "(it ended with status $status)" >&2
            ZONARY_SANDBOX_PID=""
        fi
        zonary_stop_demo_sandbox
        return 1
    fi

    ZONARY_DEMO_PASSWORD=$fresh
    if [ -n "$stored" ] && [ "$stored" != "$fresh" ]; then
        # The running sandbox shares the database (SQLite, write-ahead log).
        if "$program" set-password --email "$ZONARY_DEMO_EMAIL" --password "$stored" --db "$db" >>"$log" 2>&1; then
            ZONARY_DEMO_PASSWORD=$stored
        else
            echo "the kept demo password could not be set again; the account has a new one" >&2
        fi
    fi

    # Written each time (to a new owner-only file moved into place), so that an
    # older file with wider permissions is replaced as well.
    local tmp=""
    if ! tmp=$(mktemp "$account.XXXXXX") \
        || ! printf 'demo-email=%s\ndemo-password=%s\n' "$ZONARY_DEMO_EMAIL" "$ZONARY_DEMO_PASSWORD" >"$tmp" \
        || ! chmod 600 "$tmp" || ! mv -f "$tmp" "$account"; then
        echo "cannot write the demo account file $account" >&2
        [ -z "$tmp" ] || rm -f "$tmp"
        zonary_stop_demo_sandbox
        return 1
    fi
}

# Stops the sandbox that zonary_start_demo_sandbox started and waits for it.
zonary_stop_demo_sandbox() {
    if [ -n "${ZONARY_SANDBOX_PID:-}" ]; then
        kill "$ZONARY_SANDBOX_PID" 2>/dev/null || true
        wait "$ZONARY_SANDBOX_PID" 2>/dev/null || true
        ZONARY_SANDBOX_PID=""
    fi
}
