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

# gzip -n leaves out the name and time stamp, so the same text always gives
# the same bytes.
find_program(TERRAIN_GZIP gzip REQUIRED)

# The manual pages carry the project version in their footer. The source
# pages hold the token @PROJECT_VERSION@ there, replaced in the build tree's
# copy, which is what gets linted, compressed and installed.
set(TERRAIN_MAN_PAGES)
set(_terrain_man_outputs)
foreach(_page IN ITEMS tile_batch.1 landcover_lookup.1)
  set(_copy ${PROJECT_BINARY_DIR}/man/${_page})
  add_custom_command(OUTPUT ${_copy} ${_copy}.gz
    COMMAND ${CMAKE_COMMAND}
            -DPAGE=${PROJECT_SOURCE_DIR}/man/${_page} -DCOPY=${_copy}
            -DVERSION=${PROJECT_VERSION}
            -P ${PROJECT_SOURCE_DIR}/cmake/man_page_version.cmake
    COMMAND ${TERRAIN_GZIP} -9 -n -k -f ${_copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${_page}
            ${PROJECT_SOURCE_DIR}/cmake/man_page_version.cmake
    COMMENT "Manual page ${_page}, version ${PROJECT_VERSION}"
    VERBATIM)
  list(APPEND TERRAIN_MAN_PAGES ${_copy})
  list(APPEND _terrain_man_outputs ${_copy}.gz)
endforeach()
install(FILES ${_terrain_man_outputs}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

add_custom_target(man_pages ALL DEPENDS ${_terrain_man_outputs})

install(FILES ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
