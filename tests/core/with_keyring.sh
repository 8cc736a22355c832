#!/bin/sh
# Runs the given command in a private D-Bus session with its own unlocked
# secret store, in a temporary home: end-to-end tests of the credential store
# on machines without a desktop session, in parallel with each other.
set -eu
tmp=$(mktemp -d "${TMPDIR:-/tmp}/keyring.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
export HOME="$tmp/home"
export XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
# Inside the session: start the store, unlocked with a known password, then the command.
dbus-run-session -- sh -c '
    printf "corvane-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>"$XDG_RUNTIME_DIR/keyring.log" || {
        cat "$XDG_RUNTIME_DIR/keyring.log" >&2; exit 1; }
    exec "$@"' keyring-session "$@"
