#!/usr/bin/env bash
# Runs every test: style checks, C++ tests (CTest), a short run of each fuzz target, interface unit tests
# (Vitest), end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
./scripts/lint.sh "$build_dir"
echo "==> C++ tests"
ctest --test-dir "$build_dir" --output-on-failure -j 2
echo "==> Fuzz targets (30 s each)"
./scripts/run-fuzz.sh 30 "$build_dir-fuzz"
echo "==> Interface unit tests"
npx vitest run
echo "==> End-to-end tests"
TANDURA_APP="$PWD/$build_dir/app/tandura" ./scripts/run-e2e.sh
