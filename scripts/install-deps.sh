#!/usr/bin/env bash
# Installs what building, running and testing Tandura need: Debian packages, then npm packages.
# Idempotent: installs only what is missing, and says what it does.
set -euo pipefail
cd "$(dirname "$0")/.."

apt_packages=(
  build-essential cmake ninja-build pkg-config git ccache
  clang-format clang-tidy clang libclang-rt-14-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  libsqlite3-dev sqlite3 libarchive-dev libhts-dev nlohmann-json3-dev libsimdjson-dev libssl-dev libzstd-dev libeigen3-dev
  libgtest-dev libgmock-dev libbenchmark-dev hyperfine
  nodejs
  chromium xvfb xauth openbox wmctrl xdotool x11-utils imagemagick webkit2gtk-driver
  librsvg2-bin help2man dpkg-dev desktop-file-utils appstream lintian
  python3 python3-numpy iproute2
)

missing=()
for package in "${apt_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  echo "==> Installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "==> Debian packages: all present"
fi

if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "==> Installing npm packages (npm ci)"
  npm ci --no-audit --no-fund
else
  echo "==> npm packages: up to date"
fi
