# The Debian package, made by CPack from the install rules (scripts/package.sh):
# a shared installation under /usr (each player plays from a copy of their
# own), runtime dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stonereach)
set(CPACK_PACKAGE_VERSION ${SR_GAME_VERSION})
set(CPACK_PACKAGE_VENDOR Hollowpeak)
set(CPACK_PACKAGE_CONTACT "Hollowpeak <support@hollowpeak.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher and updater of Kestrelmark -Umbravale-")
set(CPACK_PACKAGE_DESCRIPTION
  "The launcher shows the maker's notice page, checks with the game's web service
whether a newer version of the game exists and brings the game up to date
through its updater, signs the player in or lets them play offline, starts the
game, keeps the save data in the cloud and on this computer, and edits the
game's settings.")
# The install rules write the polkit policy with the installed path of the
# updater's entry: they must see the final prefix, with the staging folder as
# DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian's section "games" holds commands in /usr/games; ours is in /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The package's own revision of the game's version: a package, not its source.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.hollowpeak.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# doc/cacert.pem links to the system's bundle. The package's installation is a
# shared one (scripts/package.sh), which players never update in place, so it
# needs no pkexec. The launcher opens libcurl (its OpenSSL build) at
# the first secure request, so dpkg-shlibdeps can't see it: sign-in and save
# data need it. The libcrypto it opens at the first digest comes with libssl3,
# which the scan finds through the updater's own link.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates, libcurl4 (>= 7.85)")
# The launcher opens the pad library only when the settings look for pads, so
# dpkg-shlibdeps can't see it; without it the game is played without pads.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
