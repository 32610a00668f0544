# GoogleTest: the system's copy (Debian's libgtest-dev) when there is one;
# otherwise the pinned release, downloaded once into the build tree and
# checked against its hash. The download gives up quickly when it cannot
# connect or stalls, so that an offline configure stops within seconds with
# one line naming both ways out. TERRAIN_FETCH_GOOGLETEST=OFF never
# downloads: configuring stops at once when the system has no GoogleTest.
set(TERRAIN_GOOGLETEST_VERSION 1.12.1)
set(TERRAIN_GOOGLETEST_SHA256
  81964fe578e9bd7c94dfdb09c8e4d6e6759e19967e397dbea48d1c10e45d0df2)
set(TERRAIN_GOOGLETEST_URL
  "https://github.com/google/googletest/archive/refs/tags/release-${TERRAIN_GOOGLETEST_VERSION}.tar.gz"
  CACHE STRING "Where the pinned GoogleTest release is downloaded from (a mirror must serve the same archive)")
# Seconds without a byte before the download is given up; the first attempt
# is also bounded in total, which stands in for a connection timeout (a
# firewall that drops the connection would otherwise hold it for minutes).
set(_terrain_gtest_stall_seconds 10)

# The leading blank of each message keeps CMake from wrapping it over lines.
find_package(GTest QUIET)
if(NOT GTest_FOUND AND NOT TERRAIN_FETCH_GOOGLETEST)
  message(FATAL_ERROR " GoogleTest not found: apt-get install libgtest-dev (or configure with -DTERRAIN_FETCH_GOOGLETEST=ON to download it)")
elseif(NOT GTest_FOUND)
  set(_archive ${PROJECT_BINARY_DIR}/_deps/googletest-${TERRAIN_GOOGLETEST_VERSION}.tar.gz)
  set(_have_archive FALSE)
  if(EXISTS ${_archive})
    file(SHA256 ${_archive} _sha256)
    if(_sha256 STREQUAL TERRAIN_GOOGLETEST_SHA256)
      set(_have_archive TRUE)
    endif()
  endif()
  if(NOT _have_archive)
    message(STATUS "GoogleTest not found on this system (libgtest-dev): downloading release ${TERRAIN_GOOGLETEST_VERSION} for the tests from ${TERRAIN_GOOGLETEST_URL}")
    file(DOWNLOAD ${TERRAIN_GOOGLETEST_URL} ${_archive}
      TIMEOUT ${_terrain_gtest_stall_seconds}
      INACTIVITY_TIMEOUT ${_terrain_gtest_stall_seconds}
      STATUS _status)
    list(GET _status 0 _code)
    set(_received 0)
    if(EXISTS ${_archive})
      file(SIZE ${_archive} _received)
    endif()
    # Timed out while bytes were still arriving: a slow line, not a dead
    # one. Go on with only the stall bound.
    set(_curl_timed_out 28)
    if(_code EQUAL _curl_timed_out AND _received GREATER 0)
      file(DOWNLOAD ${TERRAIN_GOOGLETEST_URL} ${_archive}
        INACTIVITY_TIMEOUT ${_terrain_gtest_stall_seconds}
        STATUS _status)
      list(GET _status 0 _code)
    endif()
    if(NOT _code EQUAL 0)
      list(GET _status 1 _reason)
      file(REMOVE ${_archive})
      message(FATAL_ERROR " GoogleTest not found, and downloading it from ${TERRAIN_GOOGLETEST_URL} failed (${_reason}): apt-get install libgtest-dev, or configure again with network access")
    endif()
    file(SHA256 ${_archive} _sha256)
    if(NOT _sha256 STREQUAL TERRAIN_GOOGLETEST_SHA256)
      file(REMOVE ${_archive})
      message(FATAL_ERROR " GoogleTest not found, and the archive from ${TERRAIN_GOOGLETEST_URL} is not release ${TERRAIN_GOOGLETEST_VERSION} (SHA256 ${_sha256}): apt-get install libgtest-dev, or configure again with network access to the release")
    endif()
  endif()
  # Scratch trees the checks configure take theirs from here, not the network.
  set(TERRAIN_GOOGLETEST_ARCHIVE ${_archive})
  include(FetchContent)
  FetchContent_Declare(googletest
    URL ${_archive}
    URL_HASH SHA256=${TERRAIN_GOOGLETEST_SHA256})
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  FetchContent_MakeAvailable(googletest)
endif()
include(GoogleTest)
