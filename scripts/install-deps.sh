#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test Vantrel.
# Idempotent: packages already present are not fetched again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config git python3 zlib1g-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libsqlite3-dev libicu-dev nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev libsecret-1-dev libgcrypt20-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth dbus dbus-x11 gnome-keyring
  chromium minisign desktop-file-utils unzip xdotool
  poppler-utils pandoc python3-docx
  libjavascriptcoregtk-4.0-bin
)
# Node.js 20 or later: take Debian's only where none is installed, since a
# newer one from elsewhere conflicts with Debian's npm package.
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

install_npm() {
  local dir=$1
  [ -f "$dir/package.json" ] || return 0
  # Skip when node_modules already matches the lock file and the patches its install applies.
  local installed
  installed=$(cat "$dir/package-lock.json" "$dir"/patches/*.patch 2>/dev/null || true)
  if [ -f "$dir/node_modules/.package-lock.json" ] && [ "$installed" = "$(cat "$dir/.package-lock.installed" 2>/dev/null)" ]; then
    return 0
  fi
  echo "Installing npm packages in ${dir#$root/}"
  (cd "$dir" && npm ci --no-fund --no-audit --loglevel=error)
  printf '%s' "$installed" > "$dir/.package-lock.installed"
}
install_npm "$root/spa"
install_npm "$root/devservice"
