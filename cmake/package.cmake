# `cpack` in a build folder makes the Debian package gambolix_<version>_amd64.deb from the install
# of cmake/install.cmake, under /usr. Its Depends field is worked out from the binaries by
# dpkg-shlibdeps; the binaries are stripped. What Debian asks beyond the plain install (the
# programs in /usr/games, compressed manual pages, the copyright and the changelog) is done by
# packaging/debian/layout.cmake during the package's own install, never in a `cmake --install`.

set(GX_PACKAGE_MAINTAINER "Gambolix maintainers <maintainers@users.noreply.c-seed-736df495.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gambolix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${GX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess board for two people at one PC, as it played on DOS")
# The long description as the package shows it, in lines of at most 80 characters.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Gambolix is a rebuild of a DOS chess board as a native program in an SDL2
window. It plays exactly as the original did: the same rules and their
quirks, the same 320x200 VGA screen to the pixel, the same rising FM tone
when a move is refused.

Two people share the mouse: a piece is picked up with the left button and
dropped with the right one. The game keeps no turns and looks for no check;
a king is taken like any other piece.

The package holds the game, its default data set and the picture tool
gambolix-pic, which converts the piece pictures to PNG and back and checks
a data set.]])
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

# The files name the installed paths (the desktop entry runs /usr/bin/gambolix --data
# /usr/share/gambolix): the package's install is staged with DESTDIR and the prefix /usr.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_CUSTOM_INSTALL_VARIABLES GX_DEBIAN_PACKAGE=ON)

# Runs last, after every other install rule.
install(CODE "
  if(GX_DEBIAN_PACKAGE)
    set(GX_DEBIAN_DIR \"${PROJECT_SOURCE_DIR}/packaging/debian\")
    set(GX_WORK_DIR \"${CMAKE_BINARY_DIR}/packaging/debian-time\")
    set(GX_STRIP \"${CMAKE_STRIP}\")
    set(GX_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(GX_LIBEXECDIR \"${CMAKE_INSTALL_LIBEXECDIR}\")
    set(GX_DOCDIR \"${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}\")
    set(GX_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
    include(\"${PROJECT_SOURCE_DIR}/packaging/debian/layout.cmake\")
  endif()
")

include(CPack)
