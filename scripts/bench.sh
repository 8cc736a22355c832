#!/usr/bin/env bash
# Builds and runs the benchmarks under bench/, by hand only (never in CI).
#
#   bash scripts/bench.sh [name...]
#
# A name is a folder under bench/ (crypto, daemon, login, sync, ...); without
# names every folder runs, in name order. Each folder's CMakeLists.txt defines
# the target bench_<name>: a program is built and then run, a custom target
# runs its benchmark when it is built (bench/daemon runs bench.py that way).
# Arguments for a program come from BENCH_<NAME>_ARGS, for example
#   BENCH_SYNC_ARGS="10000" BENCH_LOGIN_ARGS="20" bash scripts/bench.sh sync login
# The build folder is BUILD_DIR (default build), configured as for the tests.
# Every benchmark runs even when one fails; the exit code tells whether all passed.
set -euo pipefail
cd "$(dirname "$0")/.."

available=()
for list in bench/*/CMakeLists.txt; do
  available+=("$(basename "$(dirname "$list")")")
done

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  names=("${available[@]}")
fi
for name in "${names[@]}"; do
  if [ ! -f "bench/$name/CMakeLists.txt" ]; then
    echo "bench.sh: no benchmark '$name'; there are: ${available[*]}" >&2
    exit 2
  fi
done

bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

failed=()
for name in "${names[@]}"; do
  target="bench_$name"
  echo "== $target =="
  program="$build/bench/$name/$target"
  if ! cmake --build "$build" -j"$(nproc)" --target "$target"; then
    failed+=("$name")
    continue
  fi
  if [ -x "$program" ]; then
    args_var="BENCH_${name^^}_ARGS"
    read -r -a args <<< "${!args_var:-}"
    if ! "$program" "${args[@]}"; then
      failed+=("$name")
    fi
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "bench.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "bench.sh: done: ${names[*]}"
