# Install rules: the programs into bin/, their manual pages into
# share/man/man1/ (compressed, as Debian ships them) and the README into
# share/doc/<package>/. `cmake --install <build> --prefix <dir>` needs no root
# for a prefix the user can write to.
set(TERRAIN_PACKAGE_NAME "terrain-tools" CACHE STRING
  "Name of the installed package: the Debian package and its doc directory")
# GNUInstallDirs would name the doc directory after the CMake project; the
# package's own name is what Debian and users look for.
set(CMAKE_INSTALL_DOCDIR "share/doc/${TERRAIN_PACKAGE_NAME}" CACHE PATH
  "Documentation root (DATAROOTDIR/doc/PACKAGE)")
include(GNUInstallDirs)

install(TARGETS tile_batch landcover_lookup
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# gzip -n leaves out the name and time stamp, so the same page always gives
# the same bytes.
find_program(TERRAIN_GZIP gzip REQUIRED)
set(_terrain_man_outputs)
foreach(_page IN ITEMS tile_batch.1 landcover_lookup.1)
  set(_copy ${PROJECT_BINARY_DIR}/man/${_page})
  add_custom_command(OUTPUT ${_copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/${_page} ${_copy}
    COMMAND ${TERRAIN_GZIP} -9 -n -f ${_copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${_page}
    COMMENT "Compressing manual page ${_page}"
    VERBATIM)
  list(APPEND _terrain_man_outputs ${_copy}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_terrain_man_outputs})
install(FILES ${_terrain_man_outputs}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
