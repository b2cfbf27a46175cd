#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run the demo.
# Idempotent: packages already present are skipped, so a second run costs one dpkg query.
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config ninja-build
  libgtest-dev libgmock-dev
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libglib2.0-dev libgtk-3-dev
  libcurl4-openssl-dev libssl-dev
  libmsgpack-cxx-dev
  zlib1g-dev
  libsdl2-dev
  libcpp-httplib-dev libsqlite3-dev
  libsimpleini-dev
  appstream desktop-file-utils lintian fakeroot dpkg-dev
  xvfb xauth x11-utils fonts-noto-cjk xdotool imagemagick libx11-dev
  openssl python3 python3-cryptography curl
  zip unzip
  at-spi2-core python3-pyatspi dbus-daemon
  locales
)

# The Japanese locale, for running the windows (and taking their screenshots)
# the way a Japanese system shows them.
ensure_ja_locale() {
  if locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
    return 0
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: the locale ja_JP.UTF-8 is missing; generate it as root" >&2
    return 0
  fi
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  ensure_ja_locale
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
ensure_ja_locale
