# Install rules: one installation folder holds the programs and the game the
# way the launcher looks for them (relative to the folder it starts in), and
# the `stonereach` command in the binary folder starts the launcher there.
#   <prefix>/bin/stonereach                     cd + exec into the installation
#   <prefix>/lib/stonereach/launcher
#   <prefix>/lib/stonereach/updater.exe
#   <prefix>/lib/stonereach/update-installation the updater's elevated entry (pkexec; not in a shared installation)
#   <prefix>/lib/stonereach/shared-installation the marker of a shared installation (the package)
#   <prefix>/lib/stonereach/game/game.exe       the game (the game peer, at SR_GAME_VERSION)
#   <prefix>/lib/stonereach/game/data/default/testword.bin
#   <prefix>/lib/stonereach/doc/cacert.pem      SR_CA_BUNDLE, or a link to the system's bundle
#   <prefix>/lib/stonereach/doc/release-key.pem SR_RELEASE_KEY, when given
#   <prefix>/lib/stonereach/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach/Version
#   <prefix>/share/{applications,metainfo,icons/hicolor,polkit-1/actions,man/man6,doc/stonereach}
# The installation holds programs built for this machine, so it lies below
# lib/, never share/. doc/installation.md describes the layout and how a
# deployment configures it.
# `ninja install` installs what is built; it does not build everything first
# (the test suites are no part of an installation).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(SR_GAME_VERSION "1.0.0" CACHE STRING "Version of the game an installation starts at")
set(SR_CA_BUNDLE "" CACHE FILEPATH
  "CA bundle installed as doc/cacert.pem; empty: a link to the system's bundle")
set(SR_RELEASE_KEY "" CACHE FILEPATH
  "Public key of the signed updates, installed as doc/release-key.pem when given")
set(SR_SYSTEM_CA_BUNDLE /etc/ssl/certs/ca-certificates.crt)
set(SR_INSTALL_DIR lib/stonereach)
set(SR_INSTALL_FROM_BIN ../${SR_INSTALL_DIR})
set(SR_APP_ID com.hollowpeak.stonereach)
set(SR_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
set(SR_STAGE ${PROJECT_BINARY_DIR}/packaging)
set(SR_MACHINE_KEY ${SR_INSTALL_DIR}/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach)

# The game: the game peer without its debugging data, with the version
# trailer that gives each version a digest of its own. It is made whole here
# (never stripped on install), so its digest is the one the service knows.
set(sr_game_base ${SR_STAGE}/gamepeer-stripped)
set(sr_game ${SR_STAGE}/game/game.exe)
add_custom_command(OUTPUT ${sr_game}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SR_STAGE}/game
  COMMAND ${CMAKE_STRIP} -o ${sr_game_base} $<TARGET_FILE:gamepeer>
  COMMAND patchbuilder game-exe ${SR_GAME_VERSION} ${sr_game} ${sr_game_base} > ${SR_STAGE}/game.md5
  DEPENDS gamepeer patchbuilder
  COMMENT "Making the installation's game.exe at ${SR_GAME_VERSION}"
  VERBATIM)

# Files made from templates, and the compressed documents Debian expects.
configure_file(${SR_PACKAGING}/stonereach.in ${SR_STAGE}/stonereach @ONLY)
configure_file(${SR_PACKAGING}/${SR_APP_ID}.metainfo.xml ${SR_STAGE}/${SR_APP_ID}.metainfo.xml @ONLY)
configure_file(${SR_PACKAGING}/stonereach.6 ${SR_STAGE}/stonereach.6 @ONLY)
configure_file(${SR_PACKAGING}/debian/changelog ${SR_STAGE}/changelog.Debian @ONLY)
file(WRITE ${SR_STAGE}/Version "${SR_GAME_VERSION}")
if(SR_CA_BUNDLE)
  configure_file(${SR_CA_BUNDLE} ${SR_STAGE}/cacert.pem COPYONLY)
else()
  file(REMOVE ${SR_STAGE}/cacert.pem)
  file(CREATE_LINK ${SR_SYSTEM_CA_BUNDLE} ${SR_STAGE}/cacert.pem SYMBOLIC)
endif()
foreach(doc stonereach.6 changelog.Debian)
  add_custom_command(OUTPUT ${SR_STAGE}/${doc}.gz
    COMMAND gzip -9nf -k ${SR_STAGE}/${doc}
    DEPENDS ${SR_STAGE}/${doc}
    VERBATIM)
endforeach()
add_custom_target(sr_installation ALL
  DEPENDS ${sr_game} ${SR_STAGE}/stonereach.6.gz ${SR_STAGE}/changelog.Debian.gz)

install(TARGETS launcher RUNTIME DESTINATION ${SR_INSTALL_DIR})
install(PROGRAMS $<TARGET_FILE:updater> DESTINATION ${SR_INSTALL_DIR} RENAME updater.exe)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SR_INSTALL_DIR}/updater.exe\")
  endif()")
# A shared installation (the system package: SR_SHARED_INSTALLATION set in the
# install's environment, as scripts/package.sh does) carries the marker that
# makes every player play from an installation of their own, holding the
# version it ships (common/player_installation.h); it is never updated in
# place, so it has no elevated entry and no polkit policy. Any other
# installation is updated where it lies, through pkexec when the player can't
# write it.
install(CODE "
  set(sr_install \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SR_INSTALL_DIR}\")
  if(\"\$ENV{SR_SHARED_INSTALLATION}\")
    message(STATUS \"Installing: \${sr_install}/shared-installation\")
    file(WRITE \"\${sr_install}/shared-installation\" \"${SR_GAME_VERSION}\")
  else()
    file(INSTALL \"${SR_PACKAGING}/update-installation\" DESTINATION \"\${sr_install}\"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                       WORLD_READ WORLD_EXECUTE)
  endif()")
install(PROGRAMS ${sr_game} DESTINATION ${SR_INSTALL_DIR}/game)
install(FILES ${PROJECT_BINARY_DIR}/tools/gamepeer/testword.bin
  DESTINATION ${SR_INSTALL_DIR}/game/data/default)
install(FILES ${SR_STAGE}/cacert.pem DESTINATION ${SR_INSTALL_DIR}/doc)
if(SR_RELEASE_KEY)
  install(FILES ${SR_RELEASE_KEY} DESTINATION ${SR_INSTALL_DIR}/doc RENAME release-key.pem)
endif()
install(FILES ${SR_STAGE}/Version DESTINATION ${SR_MACHINE_KEY})
install(PROGRAMS ${SR_STAGE}/stonereach DESTINATION bin)

# Desktop integration.
install(FILES ${SR_PACKAGING}/${SR_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${SR_STAGE}/${SR_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size 48 128 256)
  install(FILES ${SR_PACKAGING}/icons/stonereach-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${SR_APP_ID}.png)
endforeach()
install(FILES ${SR_PACKAGING}/icons/stonereach.svg
  DESTINATION share/icons/hicolor/scalable/apps RENAME ${SR_APP_ID}.svg)
install(FILES ${SR_STAGE}/stonereach.6.gz DESTINATION share/man/man6)
install(FILES ${SR_PACKAGING}/debian/copyright ${SR_STAGE}/changelog.Debian.gz
  DESTINATION share/doc/stonereach)

# The polkit policy names the elevated entry by its absolute path, which is
# known only when the install runs (cmake --install --prefix, or the package).
install(CODE "
  if(NOT \"\$ENV{SR_SHARED_INSTALLATION}\")
    set(SR_APP_ID ${SR_APP_ID})
    set(SR_ELEVATED_ENTRY \"\${CMAKE_INSTALL_PREFIX}/${SR_INSTALL_DIR}/update-installation\")
    set(policy \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/polkit-1/actions/${SR_APP_ID}.policy\")
    message(STATUS \"Installing: \${policy}\")
    configure_file(\"${SR_PACKAGING}/update-policy.in\" \"\${policy}\" @ONLY)
    file(CHMOD \"\${policy}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()")
