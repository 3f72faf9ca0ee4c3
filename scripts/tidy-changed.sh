#!/usr/bin/env bash
# clang-tidy on the C++ files this branch changed since it left main (committed, staged, unstaged or new);
# any finding fails. Only the changed files are read and reported on, so an untouched tree costs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"

base=$(git merge-base HEAD main 2>/dev/null || true)
if [[ -z "$base" ]]; then
    echo "clang-tidy: no main branch to compare with; nothing to check"
    exit 0
fi
mapfile -t changed < <({
    git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.hpp'
    git ls-files --others --exclude-standard -- '*.cpp' '*.hpp'
} | sort -u)
if [[ ${#changed[@]} -eq 0 ]]; then
    echo "clang-tidy: no C++ file changed since main"
    exit 0
fi
database="$build_dir/compile_commands.json"
if [[ ! -f "$database" ]]; then
    echo "clang-tidy: $database is missing; build first (make build)" >&2
    exit 1
fi

# A changed header is checked through the source beside it; headers no source of ours compiles are skipped.
sources=()
header_pattern=""
for file in "${changed[@]}"; do
    [[ -f "$file" ]] || continue
    if [[ "$file" == *.hpp ]]; then
        header_pattern+="${header_pattern:+|}$(printf '%s' "$file" | sed 's/[.[\*^$()+?{}|]/\\&/g')"
        file="${file%.hpp}.cpp"
    fi
    if [[ -f "$file" ]] && grep -qF "\"file\": \"$PWD/$file\"" "$database"; then sources+=("$file"); fi
done
mapfile -t sources < <(printf '%s\n' "${sources[@]}" | sort -u | sed '/^$/d')
if [[ ${#sources[@]} -eq 0 ]]; then
    echo "clang-tidy: no changed file is in the compile database"
    exit 0
fi
echo "clang-tidy: ${#sources[@]} changed file(s)"
# Findings in headers count only for the changed ones; the rest of the tree is another change's business.
printf '%s\n' "${sources[@]}" |
    xargs -P 2 -n 1 clang-tidy -p "$build_dir" --quiet --warnings-as-errors='*' \
        --header-filter="^$PWD/(${header_pattern:-\$^})$" 2>&1 |
    sed '/^[0-9]* warnings\? generated\.$/d'
