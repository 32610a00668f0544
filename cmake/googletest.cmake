# GoogleTest: the system's copy (Debian's libgtest-dev). A pinned download
# stands in only when asked for with TERRAIN_FETCH_GOOGLETEST, since it needs
# the network; without either, configuring stops at once and says what to
# install.
if(TERRAIN_FETCH_GOOGLETEST)
  include(FetchContent)
  FetchContent_Declare(googletest
    URL https://github.com/google/googletest/archive/refs/tags/release-1.12.1.tar.gz
    URL_HASH SHA256=81964fe578e9bd7c94dfdb09c8e4d6e6759e19967e397dbea48d1c10e45d0df2
    FIND_PACKAGE_ARGS NAMES GTest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  FetchContent_MakeAvailable(googletest)
else()
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    # The leading blank keeps CMake from wrapping the message over lines.
    message(FATAL_ERROR " GoogleTest not found: apt-get install libgtest-dev (or configure with -DTERRAIN_FETCH_GOOGLETEST=ON to download it)")
  endif()
endif()
include(GoogleTest)
