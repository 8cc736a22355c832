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
# Inside the session: start the store, unlocked with a known password, then
# wait until it serves the bus with its unlocked login collection as default.
# The daemon returns before it has taken its bus name; a command that asks
# earlier makes the bus start a second store, which on a loaded machine may
# come up without the unlocked collection and wait for a password prompt that
# never comes.
dbus-run-session -- sh -c '
    log="$XDG_RUNTIME_DIR/keyring.log"
    printf "corvane-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>"$log" || {
        cat "$log" >&2; exit 1; }
    ask() {
        dbus-send --session --print-reply --dest="$1" "$2" "$3" "$4" 2>/dev/null || true
    }
    tries=0
    until ask org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
            string:org.freedesktop.secrets | grep -q "boolean true" &&
          ask org.freedesktop.secrets /org/freedesktop/secrets org.freedesktop.Secret.Service.ReadAlias \
            string:default | grep -q "/collection/login"; do
        tries=$((tries + 1))
        if [ "$tries" -ge 600 ]; then
            echo "with_keyring: the secret store did not come up within 60 s" >&2
            cat "$log" >&2
            exit 1
        fi
        sleep 0.1
    done
    exec "$@"' keyring-session "$@"
