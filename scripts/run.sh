#!/usr/bin/env bash
# Sets up the machine, builds everything, then starts the stand-in service on
# https://localhost:8443 (server entry "LocalDev") and the client against it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"

client="$build/app/Calvenor Corvane Client"
if [ ! -x "$client" ]; then
  echo "The client's windows are not built yet; starting the stand-in service alone." >&2
  exec bash scripts/devservice.sh "$@"
fi

home=${DEVSERVICE_HOME:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane-devservice}
bash scripts/devservice.sh "$@" &
service=$!
trap 'kill $service 2>/dev/null || true' EXIT
sleep 1
# The client runs in a development profile of its own (settings, database,
# logs), set to the stand-in's server entry, so a real profile stays untouched.
profile="$home/profile"
mkdir -p "$profile/config/Calvenor" "$profile/data" "$profile/cache"
conf="$profile/config/Calvenor/corvaneclient.conf"
[ -f "$conf" ] || printf '[net]\nserver=LOCALDEV\n' > "$conf"
# Trust the stand-in's test authority the way the tests do.
XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" \
  SSL_CERT_FILE="$home/certs/ca.pem" "$client"
