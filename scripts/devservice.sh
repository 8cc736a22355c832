#!/usr/bin/env bash
# Starts the local stand-in service so the client can be tried by hand.
#
#   scripts/devservice.sh [--port N] [--fresh] [--accounts FILE] [more server options]
#
# Certificates and the data folder live under ${DEVSERVICE_HOME:-~/.cache/corvane-devservice};
# --fresh starts with a new copy of the sample data. --port 0 takes a free port.
# Sample accounts: devservice/sample/accounts.json; the banner lists them with their codes.
set -euo pipefail
cd "$(dirname "$0")/.."

home=${DEVSERVICE_HOME:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane-devservice}
port=8443
fresh=0
accounts=devservice/sample/accounts.json
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=$2; shift 2 ;;
    --fresh) fresh=1; shift ;;
    --accounts) accounts=$2; shift 2 ;;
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

# The banner names each account's password and codes as the accounts file gives them.
account_lines=$(node - "$accounts" <<'JS'
const fs = require('fs');
const names = { PHOTOTAN: 'photoTAN', MTAN: 'mobileTAN', ITAN: 'iTAN', SMS: 'SMS code' };
const list = JSON.parse(fs.readFileSync(process.argv[2], 'utf8')).accounts || [];
for (const a of list) {
  const login = `${a.username} / ${a.password}`;
  const notes = [];
  for (const [method, m] of Object.entries(a.secondFactor || {})) {
    const state = (m && m.state) || 'active';
    if (method === 'kestrix') {
      notes.push('later logins on the same device without a code (Kestrix)');
      continue;
    }
    const code = (m && m.code) || '(random, see /__control/state)';
    notes.push(`${names[method] || method} ${code}` + (state === 'active' ? '' : ` (${state})`));
  }
  if (a.expired) notes.push('the login ends as expired');
  if (a.inherited) notes.push('the login ends as inherited');
  if (!a.secondFactor || Object.keys(a.secondFactor).length === 0) notes.unshift('no second factor');
  console.log(`    ${login.padEnd(30)} ${notes.join('; ')}`);
}
JS
)

where="https://127.0.0.1:$port"
[ "$port" = 0 ] && where="127.0.0.1, on the free port its line \"listening on\" names"
cat <<INFO
Stand-in service on $where
  CA certificate to trust: $home/certs/ca.pem
  data folder:             $home/data   (one folder per file safe)
  accounts:                $accounts
$account_lines
  control interface:       devservice/README.md
INFO

exec node devservice/server.js --port "$port" --certs "$home/certs" --data "$home/data" \
  --accounts "$accounts" --verbose "${args[@]}"
