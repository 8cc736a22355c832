#!/usr/bin/env bash
# Sets up the machine, builds the client and the drive daemon, then starts the
# stand-in service and the client against it.
#
#   scripts/run.sh [--port N] [--fresh] [more stand-in options]
#
# --port N: the stand-in's port (default 8443; 0 takes a free one); the client
# is pointed at it. DEVSERVICE_HOME (default ~/.cache/corvane-devservice) holds
# the stand-in's certificates and data and the client's own profile.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target corvane_client encrypted
client="$build/app/Calvenor Corvane Client"

home=${DEVSERVICE_HOME:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane-devservice}
export DEVSERVICE_HOME=$home
mkdir -p "$home"

# The stand-in's first line on stdout names the port it listens on.
fifo="$home/.run.$$"
mkfifo "$fifo"
bash scripts/devservice.sh "$@" > "$fifo" &
service=$!
exec 3< "$fifo"
rm -f "$fifo"
trap 'kill $service 2>/dev/null || true' EXIT
port=
while IFS= read -r -t 60 line <&3; do
  printf '%s\n' "$line"
  if [[ $line =~ ^listening\ on\ [0-9.]+:([0-9]+)$ ]]; then
    port=${BASH_REMATCH[1]}
    break
  fi
done
if [ -z "$port" ]; then
  echo "run.sh: the stand-in service did not start (is its port taken? try --port 0)" >&2
  exit 1
fi
cat <&3 &

# The client runs in a profile of its own (settings, database, log) under
# DEVSERVICE_HOME, pointed at the stand-in through its "Custom" server entry,
# so a real profile stays untouched.
profile="$home/profile"
mkdir -p "$profile/config/Calvenor" "$profile/data" "$profile/cache"
# Outside a desktop session the client still wants a private runtime folder.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$profile/run"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi
conf="$profile/config/Calvenor/corvaneclient.conf"
set_setting() { # section key value: sets one key of the client's settings file
  local tmp="$conf.tmp"
  touch "$conf"
  awk -v section="[$1]" -v key="$2" -v value="$3" '
    function put() { print key "=" value; done = 1 }
    /^\[/ { if (inside && !done) put(); inside = ($0 == section) }
    inside && index($0, key "=") == 1 { if (!done) put(); next }
    { print }
    END { if (!done) { if (!inside) print section; put() } }
  ' "$conf" > "$tmp"
  mv "$tmp" "$conf"
}
set_setting net server CUSTOM
set_setting ui dbg_dialog_server_url "https://127.0.0.1:$port"

cat <<INFO
Client profile:            $profile
  settings:                $conf
  log:                     $profile/cache/Calvenor/corvaneclient/corvaneclient.log
  database:                $profile/config/example.calvenor.corvaneclient.db3
INFO
# The client trusts the stand-in's test authority through SSL_CERT_FILE.
XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" \
  SSL_CERT_FILE="$home/certs/ca.pem" "$client"
