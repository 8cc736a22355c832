#!/usr/bin/env bash
# Starts the local stand-in service so the client can be tried by hand.
#
#   scripts/devservice.sh [--port N] [--fresh] [more server options]
#
# Certificates and the data folder live under ${DEVSERVICE_HOME:-~/.cache/corvane-devservice};
# --fresh starts with an empty data folder. Sample accounts: devservice/sample/accounts.json.
set -euo pipefail
cd "$(dirname "$0")/.."

home=${DEVSERVICE_HOME:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane-devservice}
port=8443
fresh=0
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=$2; shift 2 ;;
    --fresh) fresh=1; shift ;;
    *) args+=("$1"); shift ;;
  esac
done

command -v node >/dev/null || { echo "node is missing: run scripts/setup.sh" >&2; exit 1; }
bash scripts/devservice-certs.sh "$home/certs"
if [ "$fresh" = 1 ]; then rm -rf "$home/data"; fi
if [ ! -d "$home/data" ]; then
  mkdir -p "$home"
  cp -r devservice/sample/data "$home/data"
fi

cat <<INFO
Stand-in service on https://localhost:$port (server entry "LocalDev").
  CA certificate to trust: $home/certs/ca.pem
  data folder:             $home/data   (one folder per file safe)
  accounts:                devservice/sample/accounts.json
    demo / demo-password   no second factor
    sms / sms-password     SMS code 123456
    tans / tans-password   mobile TAN 654321, photoTAN 112233
    expired, inherited     (password: name-password) end their login with that state
  control interface:       devservice/README.md
INFO

exec node devservice/server.js --port "$port" --certs "$home/certs" --data "$home/data" \
  --accounts devservice/sample/accounts.json --verbose "${args[@]}"
