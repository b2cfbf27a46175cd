#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run the demo.
# Idempotent: packages already present are skipped, so a second run costs one dpkg query.
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config ninja-build
  libgtest-dev libgmock-dev
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libglib2.0-dev
  libcurl4-openssl-dev libssl-dev
  libmsgpack-cxx-dev
  zlib1g-dev
  libsdl2-dev
  libcpp-httplib-dev libsqlite3-dev
  libsimpleini-dev
  xvfb xauth x11-utils fonts-noto-cjk xdotool imagemagick libx11-dev
  openssl python3 python3-cryptography curl
  zip unzip
  at-spi2-core python3-pyatspi dbus-daemon
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
  fi
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
