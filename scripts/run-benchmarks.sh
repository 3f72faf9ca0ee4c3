#!/usr/bin/env bash
# Runs every benchmark; each prints its own figures and its ratio against a baseline.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
for bench in "$build_dir"/bench/bin/*; do
  [ -x "$bench" ] || continue
  echo "==> $(basename "$bench")"
  "$bench"
done
for script in bench/*.sh bench/*/*.sh bench/*.mjs bench/*/*.mjs; do
  [ -f "$script" ] || continue
  echo "==> $script"
  case "$script" in
    *.sh) bash "$script" "$build_dir" ;;
    *.mjs) node "$script" "$build_dir" ;;
  esac
done
