#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (ASan + UBSan) and runs each for a bounded time.
# usage: scripts/run-fuzz.sh [seconds per target (default 300)] [build folder (default build-fuzz)]
# New inputs found go to a temporary folder; the committed corpus is only read. A crash leaves its input in
# the build folder and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
build_dir="${2:-build-fuzz}"

echo "==> Building fuzz targets ($build_dir)"
CXX=clang++ cmake -S tests/fuzz -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j 2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for target in "$build_dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name="${target##*/fuzz_}"
  corpus="tests/fuzz/corpus/$name"
  mkdir -p "$work/$name"
  echo "==> Fuzzing $name for ${seconds} s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build_dir/$name-" "$work/$name" "$corpus" >"$work/$name.log" 2>&1; then
    tail -n 60 "$work/$name.log"
    echo "fuzz target $name failed: its input is in $build_dir/$name-*"
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
  fi
done
exit "$status"
