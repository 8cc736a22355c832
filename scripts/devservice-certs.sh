#!/usr/bin/env bash
# Makes a test certificate authority and a server certificate for the local
# stand-in service (loopback: IP 127.0.0.1 and DNS localhost).
#
#   scripts/devservice-certs.sh OUTDIR [--force]
#
# OUTDIR receives ca.pem, ca.key, server.pem, server.key. Existing files are kept
# unless --force is given; several callers may run it at once on one folder.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 OUTDIR [--force]" >&2
  exit 2
fi
out=$1
force=${2:-}
mkdir -p "$out"
out=$(cd "$out" && pwd)

exec 9>"$out/.lock"
flock 9

if [ "$force" != "--force" ] && [ -s "$out/ca.pem" ] && [ -s "$out/server.pem" ] && [ -s "$out/server.key" ] \
   && openssl verify -CAfile "$out/ca.pem" "$out/server.pem" >/dev/null 2>&1 \
   && openssl x509 -in "$out/server.pem" -noout -checkend 86400 >/dev/null 2>&1; then
  exit 0
fi

work=$(mktemp -d "$out/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 \
  -subj "/CN=Corvane devservice test CA" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null

openssl req -newkey rsa:2048 -nodes -sha256 \
  -subj "/CN=localhost" \
  -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null

cat > "$work/server.ext" <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EXT

openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
  -CAcreateserial -days 825 -sha256 -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null

chmod 600 "$work/ca.key" "$work/server.key"
for f in ca.key ca.pem server.key server.pem; do
  mv -f "$work/$f" "$out/$f"
done
