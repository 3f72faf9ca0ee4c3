#!/usr/bin/env bash
# Style checks: clang-format on the C++ sources, ESLint, Prettier and the TypeScript compiler on the interface.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "==> clang-format"
git ls-files '*.cpp' '*.hpp' | xargs -r clang-format --dry-run --Werror
echo "==> TypeScript"
npx tsc -p tsconfig.json --noEmit
echo "==> ESLint and Prettier"
npx eslint ui e2e bench
npx prettier --check ui e2e bench >/dev/null
