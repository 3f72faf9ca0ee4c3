#!/usr/bin/env bash
# End-to-end tests: Chromium against `tandura --serve`, and the real window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
export TANDURA_APP="${TANDURA_APP:-$PWD/build/app/tandura}"
shopt -s nullglob
tests=(e2e/*.test.mjs)
if ((${#tests[@]} == 0)); then echo "no end-to-end tests yet"; exit 0; fi
node --test --test-concurrency=1 "${tests[@]}"
