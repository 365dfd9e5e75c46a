# Where an installation puts treize: the layout Debian gives a demo, so that
# `cmake --install` and the package (packaging/) agree.
#
#   games/treize                       the demo itself (manual in section 6)
#   bin/treize-tool                    the tool, a general command (section 1)
#   share/games/treize/pictures/       the free pictures
#   lib/games/treize/                  the modules of the window and the encoders
#
# Both programs sit one folder below the prefix, so each finds the pictures
# from its own folder (../share/games/treize/pictures) under any prefix.
# TREIZE_INSTALLED_PICTURES, the folder compiled in as the last resort, is
# where the package puts them; a build tree holds a copy at the same place
# under the build folder, so its programs find theirs the same way.
set(TREIZE_INSTALL_GAMESDIR games)
set(TREIZE_INSTALL_GAMESDATADIR "${CMAKE_INSTALL_DATADIR}/games/treize")
set(TREIZE_INSTALL_PICTURESDIR "${TREIZE_INSTALL_GAMESDATADIR}/pictures")
set(TREIZE_PACKAGE_PREFIX /usr)
set(TREIZE_INSTALLED_PICTURES "${TREIZE_PACKAGE_PREFIX}/${TREIZE_INSTALL_PICTURESDIR}")
# The pictures as the programs reach them from their own folder.
file(RELATIVE_PATH TREIZE_PICTURES_FROM_PROGRAMS "/prefix/${CMAKE_INSTALL_BINDIR}"
     "/prefix/${TREIZE_INSTALL_PICTURESDIR}")
file(RELATIVE_PATH treize_pictures_from_games "/prefix/${TREIZE_INSTALL_GAMESDIR}"
     "/prefix/${TREIZE_INSTALL_PICTURESDIR}")
if(NOT treize_pictures_from_games STREQUAL TREIZE_PICTURES_FROM_PROGRAMS)
  message(FATAL_ERROR "CMAKE_INSTALL_BINDIR (${CMAKE_INSTALL_BINDIR}) must sit as deep as "
                      "${TREIZE_INSTALL_GAMESDIR}/, so that both programs find their pictures")
endif()

# The back ends' modules (src/platform/module.h), private to the package:
# lib/games/treize/ under the prefix, Debian's place for a game's own
# architecture-dependent files (and outside the linker's folders, so the
# package runs no ldconfig), reached from either program's folder as
# ../lib/games/treize; in the build tree the same way from bin/.
set(TREIZE_INSTALL_MODULESDIR lib/games/treize)
file(RELATIVE_PATH TREIZE_MODULES_FROM_PROGRAMS "/prefix/${CMAKE_INSTALL_BINDIR}"
     "/prefix/${TREIZE_INSTALL_MODULESDIR}")
