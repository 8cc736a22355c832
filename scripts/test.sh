#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
#   --sanitize   the same with AddressSanitizer and UndefinedBehaviorSanitizer,
#                in its own build folder (build-sanitize, or $BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=""
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize="address,undefined" ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
  esac
done
bash scripts/setup.sh
if [ -n "$sanitize" ]; then
  build=${BUILD_DIR:-build-sanitize}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE="$sanitize"
else
  build=${BUILD_DIR:-build}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=
fi
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"${TEST_JOBS:-8}"
