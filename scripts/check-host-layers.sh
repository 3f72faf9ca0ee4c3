#!/usr/bin/env bash
# Checks the host's dependency direction in a source tree (default: this repository's src/):
#   - only src/lib/platform/ and src/main.cpp include lib/platform/ headers;
#   - src/lib/platform/ includes of the facilities only their interfaces: headers with no .cpp of their own;
#   - GTK, GDK, WebKit, libsoup, GLib and GIO headers appear only in src/lib/platform/.
# usage: scripts/check-host-layers.sh [src folder]
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
src="$(cd "$src" && pwd)"
failures=0

refuse() {
  echo "host layers: $1" >&2
  failures=$((failures + 1))
}

while IFS= read -r -d '' file; do
  relative="${file#"$src"/}"
  in_platform=false
  [[ "$relative" == lib/platform/* ]] && in_platform=true
  while IFS= read -r line; do
    number="${line%%:*}"
    include="${line#*:}"
    where="src/$relative:$number"
    if [[ "$include" =~ \#include[[:space:]]*\"(lib/platform/[^\"]+)\" ]]; then
      if ! $in_platform && [[ "$relative" != main.cpp ]]; then
        refuse "$where includes ${BASH_REMATCH[1]}: only the platform itself and main.cpp may"
      fi
    elif [[ "$include" =~ \#include[[:space:]]*\"(lib/facilities/[^\"]+)\.hpp\" ]]; then
      header="${BASH_REMATCH[1]}"
      if $in_platform && [[ -e "$src/$header.cpp" ]]; then
        refuse "$where includes $header.hpp, a facility's implementation: the platform may include only the interfaces facilities define"
      fi
    elif [[ "$include" =~ \#include[[:space:]]*\<((gtk|gdk|webkit2|libsoup|gio|glib)[^\>]*)\> ]]; then
      if ! $in_platform; then
        refuse "$where includes <${BASH_REMATCH[1]}>: GTK, WebKit, libsoup and GLib belong in src/lib/platform/"
      fi
    fi
  done < <(grep -n '^[[:space:]]*#include' "$file" || true)
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0)

if ((failures > 0)); then
  echo "host layers: $failures include(s) against the direction (see docs/ARCHITECTURE.md)" >&2
  exit 1
fi
echo "host layers: every include goes the allowed way"
