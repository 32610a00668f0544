# Install rules: the programs into bin/, their manual pages into
# share/man/man1/ (compressed, as Debian ships them), the raster's GDAL
# description into share/<package>/ and, into
# share/doc/<package>/, a README for the user of the installed programs, the
# licence as a machine-readable copyright file and the changelog.
# `cmake --install <build> --prefix <dir>` needs no root for a prefix the user
# can write to.
set(TERRAIN_PACKAGE_NAME "terrain-tools" CACHE STRING
  "Name of the installed package: the Debian package and its doc directory")
# GNUInstallDirs would name the doc directory after the CMake project; the
# package's own name is what Debian and users look for.
set(CMAKE_INSTALL_DOCDIR "share/doc/${TERRAIN_PACKAGE_NAME}" CACHE PATH
  "Documentation root (DATAROOTDIR/doc/PACKAGE)")
include(GNUInstallDirs)

install(TARGETS tile_batch landcover_lookup
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The GDAL description of the land cover raster (a VRT with the legend as
# its category names), a template to copy beside a raster.
install(FILES ${PROJECT_SOURCE_DIR}/landcover/landcover.vrt
  DESTINATION ${CMAKE_INSTALL_DATADIR}/${TERRAIN_PACKAGE_NAME})

# gzip -n leaves out the name and time stamp, so the same text always gives
# the same bytes.
find_program(TERRAIN_GZIP gzip REQUIRED)

# The manual pages carry the project version in their footer. The source
# pages name only the package there; the build tree's copy adds the version,
# and that copy is what gets linted, compressed and installed.
set(TERRAIN_MAN_PAGES)
set(_terrain_man_outputs)
foreach(_page IN ITEMS tile_batch.1 landcover_lookup.1)
  set(_copy ${PROJECT_BINARY_DIR}/man/${_page})
  add_custom_command(OUTPUT ${_copy} ${_copy}.gz
    COMMAND ${CMAKE_COMMAND}
            -DPAGE=${PROJECT_SOURCE_DIR}/man/${_page} -DCOPY=${_copy}
            -DPACKAGE=${TERRAIN_PACKAGE_NAME}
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

# The copyright file in Debian's copyright-format 1.0, made from LICENSE so
# that the holder and the licence text are written once: LICENSE's
# "Copyright (c)" line gives the Copyright field, and the paragraphs after it
# the licence text, indented one space with "." for an empty line.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _terrain_license)
if(NOT _terrain_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n(.+)")
  message(FATAL_ERROR "LICENSE lacks its \"Copyright (c)\" line or the licence text after it")
endif()
set(TERRAIN_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" _terrain_license)
string(REPLACE "\n\n" "\n.\n" _terrain_license "${_terrain_license}")
string(REPLACE "\n" "\n " TERRAIN_LICENSE_TEXT " ${_terrain_license}")
set(_terrain_copyright ${PROJECT_BINARY_DIR}/doc/copyright)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${_terrain_copyright} @ONLY)

# Debian's name for the changelog of a package with a Debian revision.
set(_terrain_changelog ${PROJECT_BINARY_DIR}/doc/changelog.Debian)
add_custom_command(OUTPUT ${_terrain_changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${_terrain_changelog}
  COMMAND ${TERRAIN_GZIP} -9 -n -f ${_terrain_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)

add_custom_target(installed_docs ALL
  DEPENDS ${_terrain_man_outputs} ${_terrain_changelog}.gz)
install(FILES ${_terrain_copyright} ${_terrain_changelog}.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README names the VRT where this installation puts it: under the prefix
# given to cmake --install, which is known only when the install runs, and
# made absolute as the install itself reads a relative one, from the
# directory it runs in.
install(CODE "
  get_filename_component(_prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  set(_vrt \"\${_prefix}/${CMAKE_INSTALL_DATADIR}/${TERRAIN_PACKAGE_NAME}/landcover.vrt\")
  file(READ \"${PROJECT_SOURCE_DIR}/packaging/README\" _readme)
  string(REPLACE \"@TERRAIN_VRT_PATH@\" \"\${_vrt}\" _readme \"\${_readme}\")
  set(_readme_path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/README\")
  message(STATUS \"Installing: \${_readme_path}\")
  file(WRITE \"\${_readme_path}\" \"\${_readme}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_readme_path}\")
")
