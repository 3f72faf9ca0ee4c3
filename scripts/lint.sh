#!/usr/bin/env bash
# Style checks: clang-format on the C++ sources, clang-tidy on the C++ files this branch changed, ESLint,
# Prettier and the TypeScript compiler on the interface. Takes the build folder (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
echo "==> clang-format"
git ls-files '*.cpp' '*.hpp' | xargs -r clang-format --dry-run --Werror
echo "==> clang-tidy"
./scripts/tidy-changed.sh "$build_dir"
echo "==> TypeScript"
npx tsc -p tsconfig.json --noEmit
echo "==> ESLint and Prettier"
npx eslint ui e2e bench
npx prettier --check ui e2e bench >/dev/null
