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
# A bus without service activation: the only secret store is the one started
# below. An activated one would inherit this script's output, outlive the
# session and keep the test runner waiting for the end of that output.
cat >"$tmp/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
# Inside the session: start the store, unlocked with a known password, wait
# until it serves the bus with its unlocked login collection as default (the
# daemon returns before it has taken its bus name), then run the command.
dbus-run-session --config-file="$tmp/session.conf" -- sh -c '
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
