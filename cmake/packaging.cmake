# Debian package of the installed tools: `cpack -G DEB` in a build directory
# (a release build: cmake --preset release && cmake --build --preset release).
# Runtime dependencies come from dpkg-shlibdeps (Debian's dpkg-dev), which
# needs `file` to find the programs among the installed files.
set(TERRAIN_PACKAGE_MAINTAINER "Terrain tools maintainers <terrain-tools@example.invalid>"
  CACHE STRING "Maintainer field of the Debian package: \"Name <address>\"")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${TERRAIN_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Terrain tools developers")
set(CPACK_PACKAGE_CONTACT "${TERRAIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bulk terrain tile builds and land cover lookups")
# The extended description, in lines short enough for dpkg and apt to show
# as they are; CPack indents them as the control file wants.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Two console tools:"
  "tile_batch sweeps the terrain tile grid from latitude 68.75 to the pole"
  "and has an outside tile builder build every tile whose elevation data"
  "is present, stopping at the first tile that fails; landcover_lookup"
  "prints the land cover class at a longitude and latitude of a global"
  "30-arc-second land cover raster.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

# The package's own revision on top of the project version: the package is
# version ${PROJECT_VERSION}-${TERRAIN_DEBIAN_REVISION}, and its changelog
# (packaging/changelog, installed as changelog.Debian.gz) must begin with an
# entry for that version.
set(TERRAIN_DEBIAN_REVISION 1)
set(TERRAIN_DEBIAN_VERSION "${PROJECT_VERSION}-${TERRAIN_DEBIAN_REVISION}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog _terrain_changelog_top
  LIMIT_COUNT 1)
string(FIND "${_terrain_changelog_top}" "${TERRAIN_PACKAGE_NAME} (${TERRAIN_DEBIAN_VERSION}) "
  _terrain_changelog_at)
if(NOT _terrain_changelog_at EQUAL 0)
  message(FATAL_ERROR "packaging/changelog begins with \"${_terrain_changelog_top}\": "
                      "add an entry for ${TERRAIN_PACKAGE_NAME} (${TERRAIN_DEBIAN_VERSION}) on top")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TERRAIN_DEBIAN_REVISION})

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TERRAIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Directories 0755 and files 0644 or 0755, as dpkg and lintian expect.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
