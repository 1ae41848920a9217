# Run by cpack after it installs into its staging folder: a Debian package
# keeps a game's program in /usr/games (policy 11.11). The program finds its
# content from there just the same (../share/haulage).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr)
  file(MAKE_DIRECTORY ${root}/games)
  file(RENAME ${root}/bin/haulage ${root}/games/haulage)
  file(GLOB left ${root}/bin/*)
  if(NOT left)
    file(REMOVE_RECURSE ${root}/bin)
  endif()
endif()
