#!/bin/sh
# Runs a command inside a private D-Bus session that has its own Secret Service:
# a gnome-keyring-daemon whose login keyring lives in a temporary folder and is
# unlocked with a throw-away password. Nothing of the user's own session or
# keyring is reached.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data" "$home/run"
chmod 700 "$home/run"
status=0
HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
  dbus-run-session -- sh -c '
    printf %s throw-away | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 90
    exec "$@"' keyring "$@" || status=$?
exit "$status"
