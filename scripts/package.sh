#!/usr/bin/env bash
# Builds the Debian package of the launcher, the updater and the game from
# the build in build/ (SR_BUILD_DIR), checks it with lintian and leaves it in
# dist/ (git-ignored). Extra arguments are passed on to the configure step,
# e.g. -DSR_GAME_VERSION=1.1.0 or -DSR_CA_BUNDLE=/path/of/the/service/ca.pem.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${SR_BUILD_DIR:-$ROOT/build}"
DIST="$ROOT/dist"

bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$BUILD" --target launcher updater gamepeer patchbuilder sr_installation
mkdir -p "$DIST"
# dpkg-shlibdeps runs as part of the package and names the libraries the
# programs need; fakeroot gives the files root as their owner. The package's
# installation is shared: each player plays from a copy of their own
# (SR_SHARED_INSTALLATION, cmake/Install.cmake).
(cd "$BUILD" && SR_SHARED_INSTALLATION=1 fakeroot cpack -G DEB -B "$DIST" >/dev/null)
rm -rf "$DIST/_CPack_Packages"
PACKAGE="$(ls -t "$DIST"/stonereach_*.deb | head -n 1)"
echo "package: $PACKAGE"
dpkg-deb --field "$PACKAGE" Package Version Architecture Depends
# Errors fail the script; warnings and notes are shown.
lintian --fail-on error --info "$PACKAGE"
