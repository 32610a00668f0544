# Compile and link settings shared by every target of the project. Targets
# link `terrain::options` privately instead of the project touching global flags.
add_library(terrain_options INTERFACE)
add_library(terrain::options ALIAS terrain_options)

target_compile_options(terrain_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
  $<$<BOOL:${TERRAIN_WERROR}>:-Werror>)

if(TERRAIN_SANITIZE)
  # float-cast-overflow is not part of GCC's "undefined" group, and every
  # conversion from a coordinate to a cell or degree index depends on it.
  set(_terrain_sanitizers
    -fsanitize=address,undefined,float-cast-overflow
    -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_compile_options(terrain_options INTERFACE ${_terrain_sanitizers})
  target_link_options(terrain_options INTERFACE ${_terrain_sanitizers})
endif()

if(TERRAIN_FUZZ)
  # libFuzzer's coverage in every source, so that it sees which branches of
  # the libraries an input reaches; the fuzz targets link its runtime.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TERRAIN_FUZZ needs clang's libFuzzer: configure with "
      "the fuzz preset, or -DCMAKE_CXX_COMPILER=clang++")
  endif()
  target_compile_options(terrain_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# The usual distribution hardening, as Debian builds its packages: bounds
# checks on the C library's string and memory calls where the compiler knows
# the sizes, stack canaries, position-independent programs (so that the
# loader places them at random), and relocations resolved at start and then
# made read-only. _FORTIFY_SOURCE needs the optimiser, so it is on in the
# optimised configurations only; redefining it first keeps it from clashing
# with a value the environment's flags bring.
option(TERRAIN_HARDENING "Build with _FORTIFY_SOURCE, stack protector, PIE and full RELRO" ON)
if(TERRAIN_HARDENING)
  target_compile_options(terrain_options INTERFACE
    -fstack-protector-strong
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  target_link_options(terrain_options INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:LINKER:-z,relro LINKER:-z,now>)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
endif()

# Link settings of the two programs only (not of tests or benchmarks, which
# may link shared libraries built on the shared C++ runtime). A lookup is one
# short process, and with the shared libstdc++ close to half of its time goes
# to the dynamic loader loading and binding that library; linked statically,
# the C++ runtime costs the process little more than the C library alone.
option(TERRAIN_STATIC_RUNTIME "Link the C++ runtime statically into the programs" ON)
add_library(terrain_program INTERFACE)
add_library(terrain::program ALIAS terrain_program)
if(TERRAIN_STATIC_RUNTIME AND TERRAIN_SANITIZE)
  # The sanitizer runtime libubsan is itself linked to the shared libstdc++;
  # a static copy beside it would give the program two C++ runtimes.
  message(STATUS "TERRAIN_STATIC_RUNTIME is ignored while TERRAIN_SANITIZE is on")
elseif(TERRAIN_STATIC_RUNTIME)
  target_link_options(terrain_program INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-static-libstdc++ -static-libgcc>)
endif()
# The compiler driver names the maths library on every C++ link. A program
# that calls none of it, as landcover_lookup does not, would still load, map
# and relocate it at every start: 9 of the 50 system calls of a one-position
# lookup.
target_link_options(terrain_program INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:LINKER:--as-needed>)

# terrain_program(<target>): gives a program of the project its link settings
# above, and removes the compiler's and the static runtime's version notes
# (.comment) from it once linked: they are of no use in an installed program.
# Called in the directory that creates the target, as CMake requires of a
# step after the link.
function(terrain_program target)
  target_link_libraries(${target} PRIVATE terrain::program)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# The project version for the programs' --version, generated from the one
# project() sets so that it is never typed twice.
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.hpp.in
  ${PROJECT_BINARY_DIR}/generated/terrain/version.hpp @ONLY)
add_library(terrain_version INTERFACE)
add_library(terrain::version ALIAS terrain_version)
target_include_directories(terrain_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
