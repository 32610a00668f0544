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
