#!/usr/bin/env bash
# The host-layer check on copies of src/ with one wrong include each: every one must be refused, by name,
# and the untouched copy must pass.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/scripts/check-host-layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# file to change | line to add | what the refusal must say
cases=(
  'lib/facilities/process/process_facility.cpp|#include "lib/platform/subprocess.hpp"|includes lib/platform/subprocess.hpp'
  'lib/commands/greet.cpp|#include "lib/platform/main_thread.hpp"|includes lib/platform/main_thread.hpp'
  'lib/platform/app_window.cpp|#include "lib/facilities/window/close_guard.hpp"|a facility'"'"'s implementation'
  'lib/facilities/opener/opener.cpp|#include <gio/gio.h>|includes <gio/gio.h>'
  'lib/bridge/dispatcher.cpp|#include <webkit2/webkit2.h>|includes <webkit2/webkit2.h>'
)

failed=0
cp -r "$root/src" "$work/clean"
if ! "$check" "$work/clean" >/dev/null; then
  echo "FAIL: the untouched tree was refused"
  failed=1
fi
for entry in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$entry"
  tree="$work/case"
  rm -rf "$tree"
  cp -r "$root/src" "$tree"
  printf '%s\n' "$line" >>"$tree/$file"
  if output="$("$check" "$tree" 2>&1)"; then
    echo "FAIL: $line in $file was let through"
    failed=1
  elif [[ "$output" != *"src/$file"*"$expected"* ]]; then
    echo "FAIL: $line in $file was refused without naming it: $output"
    failed=1
  else
    echo "ok: $line in $file is refused"
  fi
done
exit "$failed"
