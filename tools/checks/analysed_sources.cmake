# Fails when a C or C++ source under the code folders has no compile command
# in the build tree: the analysers, which read those commands, would not
# have seen it.
#   cmake -DTREE=<build tree> -DSOURCE_DIR=<source dir>
#         -DCODE_DIRS=<folder>|<folder>... -P analysed_sources.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${TREE}/compile_commands.json" _db)
string(JSON _count LENGTH "${_db}")
set(_compiled)
if(_count GREATER 0)
  math(EXPR _last "${_count} - 1")
  foreach(_i RANGE ${_last})
    string(JSON _file GET "${_db}" ${_i} file)
    list(APPEND _compiled "${_file}")
  endforeach()
endif()

string(REPLACE "|" ";" _dirs "${CODE_DIRS}")
set(_patterns)
foreach(_dir IN LISTS _dirs)
  foreach(_extension IN ITEMS c cc cpp)
    list(APPEND _patterns "${SOURCE_DIR}/${_dir}/*.${_extension}")
  endforeach()
endforeach()
file(GLOB_RECURSE _sources ${_patterns})

set(_missing)
foreach(_source IN LISTS _sources)
  if(NOT _source IN_LIST _compiled)
    string(APPEND _missing "\n  ${_source}")
  endif()
endforeach()
if(_missing)
  message(FATAL_ERROR "not analysed, for want of a compile command:${_missing}")
endif()
list(LENGTH _sources _found)
message("ok: each of the ${_found} sources has a compile command")
