# Shell helper for the tests that show the client on an X server.
#
#   zonary_start_xvfb WORKDIR [SCREEN [XVFB_OPTION...]]
#
# Starts Xvfb (its screen SCREEN, 1280x800x24 when not given, and the options
# given after it) and waits until it accepts clients; sets ZONARY_XVFB_DISPLAY (":N")
# and ZONARY_XVFB_PID (the caller stops it). Xvfb reports its display number once
# it has claimed one; a server that reported a number and still refuses clients
# (seen once under a parallel test run) is stopped and replaced, up to three
# times. Returns 1, with Xvfb's messages on stderr and no server left running,
# when none would serve.

zonary_start_xvfb() {
    local work=$1 screen=${2:-1280x800x24} attempt number _
    shift $(($# > 1 ? 2 : 1))
    for attempt in 1 2 3; do
        Xvfb -displayfd 3 -nolisten tcp -screen 0 "$screen" "$@" 3>"$work/xvfb-display" 2>"$work/xvfb.log" &
        ZONARY_XVFB_PID=$!
        number=""
        for _ in $(seq 1 100); do
            number=$(cat "$work/xvfb-display" 2>/dev/null || true)
            [ -n "$number" ] && break
            kill -0 "$ZONARY_XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        if [ -n "$number" ]; then
            for _ in $(seq 1 50); do
                if xwininfo -root -display ":$number" >/dev/null 2>&1; then
                    ZONARY_XVFB_DISPLAY=":$number"
                    return 0
                fi
                sleep 0.1
            done
        fi
        echo "Xvfb (attempt $attempt) did not accept clients on display :$number" >&2
        kill "$ZONARY_XVFB_PID" 2>/dev/null || true
        wait "$ZONARY_XVFB_PID" 2>/dev/null || true
    done
    cat "$work/xvfb.log" >&2
    return 1
}
