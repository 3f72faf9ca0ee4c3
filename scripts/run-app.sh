#!/usr/bin/env bash
# Opens the Tandura window, or explains how to use serve mode when there is no display.
set -euo pipefail
app="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<TXT
No graphical display was found (DISPLAY and WAYLAND_DISPLAY are unset), so the Tandura window cannot open.
To use Tandura in a browser instead, start serve mode and open the address it prints:
    make serve          (or: $app --serve)
TXT
  exit 1
fi
echo "==> Starting Tandura"
exec "$app"
