# `cmake --install BUILD --prefix P`: the game and the picture tool in P/bin, the default data set
# in P/share/gambolix, and the desktop entry, icons and manual pages in their usual places (see
# packaging/; the manual pages' sources are in docs/man/). The installed game reads the current
# directory as always; its desktop entry passes --data with the installed data set.
include(GNUInstallDirs)

install(TARGETS gambolix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window program, which gambolix starts for a run in a window.
install(TARGETS gambolix-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/gambolix)

set(GX_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/gambolix)
# The data set alone: a screenshot or a picture of one's own left in the data folder stays behind.
install(DIRECTORY ${GX_DATA_DIR}/ DESTINATION ${GX_DATA_INSTALL_DIR}
        FILES_MATCHING PATTERN "chessdat.dat" PATTERN "*.tpc" PATTERN "*.PIC")

add_subdirectory(packaging)
