# How the test programs are built and their tests registered with CTest:
# their sources, their labels, their costs, and how many run at once.
#
# Every test carries one of three labels, so that a part of them can be run
# alone (`ctest --preset test -L unit`); the test preset runs the unit and
# e2e tests, the check preset the checks:
#   unit    the GoogleTest programs beside the modules they test
#   e2e     the programs driven end to end, from tests/
#   checks  the install, package, manual page and static analysis checks
#
# Half as many tests again as the machine has logical cores run at once:
# many end-to-end tests spend most of their time waiting on a builder, a
# pipe or a terminal rather than computing, so that one test per core would
# leave cores idle. A preset can give CTest only a fixed number of jobs, so
# the test preset gives it a ceiling and this resource file, written when
# the tests are configured, which holds the machine's slots; each test takes
# one slot.
cmake_host_system_information(RESULT TERRAIN_TEST_CORES
  QUERY NUMBER_OF_LOGICAL_CORES)
set(TERRAIN_TEST_SLOTS_PER_TWO_CORES 3)
math(EXPR TERRAIN_TEST_SLOTS
  "${TERRAIN_TEST_CORES} * ${TERRAIN_TEST_SLOTS_PER_TWO_CORES} / 2")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/test_resources.json
  CONTENT [[{
  "version": { "major": 1, "minor": 0 },
  "local": [ { "cores": [ { "id": "machine", "slots": @TERRAIN_TEST_SLOTS@ } ] } ]
}
]] @ONLY)
set(TERRAIN_TEST_SLOT "cores:1")

# A fresh tree holds no timings of earlier runs, from which CTest starts the
# longest tests first; without them it would start them in the order they
# are declared, and the end-to-end tests, each of which takes up to seconds
# where a unit test takes milliseconds, would start last and end the run
# alone. A cost starts them first: by default, 1 for an end-to-end test and
# 0 for a unit test.
set(TERRAIN_TEST_COST_unit 0)
set(TERRAIN_TEST_COST_e2e 1)

# terrain_test_properties(<label> <test>...): gives tests added with
# add_test their label and their slot.
function(terrain_test_properties label)
  set_tests_properties(${ARGN} PROPERTIES
    LABELS ${label} RESOURCE_GROUPS ${TERRAIN_TEST_SLOT})
endfunction()

# The headers every test source includes, GoogleTest's above all, parsed
# once into a precompiled header that the unit tests' sources reuse rather
# than once for each source. The end-to-end test sources, the build's
# longest compiles, start at once instead of waiting for it to be made. The
# check tree makes none (CMAKE_DISABLE_PRECOMPILE_HEADERS), so that the
# analysers and its compiler see each source include what it uses.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/test_precompiled.cpp
  CONTENT "// The source of the tests' precompiled header.\n")
add_library(test_precompiled OBJECT
  ${PROJECT_BINARY_DIR}/generated/test_precompiled.cpp)
target_link_libraries(test_precompiled PRIVATE terrain::options GTest::gtest)
target_precompile_headers(test_precompiled PRIVATE
  <filesystem> <string> <vector> <gtest/gtest.h>)

# In the test tree each test program's sources compile a few to a batch,
# each batch as one source: each source of its own would repeat the code
# generated for the same GoogleTest templates, and small batches still
# compile side by side.
set(TERRAIN_UNITY_BATCH_SIZE 3)

# terrain_test_program(<name> <label> SOURCES <source>...
#                      [LIBRARIES <library>...] [DEFINITIONS <definition>...]
#                      [COST <cost>]):
# makes the GoogleTest program <name> from its sources, linked to the
# libraries named and to the test support helpers, and registers its tests
# with CTest under <label> (unit or e2e), each taking one slot, with the
# cost given (for a program whose tests take seconds each) or the label's.
#
# The sources compile in an object library that waits for no target: every
# header of the project is found from the source tree, so only the link
# waits for the libraries, and the test sources, the longest compiles of the
# build, start at once instead of after every library they link.
function(terrain_test_program name label)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "COST" "SOURCES;LIBRARIES;DEFINITIONS")
  if(NOT DEFINED TERRAIN_TEST_COST_${label})
    message(FATAL_ERROR "terrain_test_program(${name}): label ${label} is "
      "neither unit nor e2e")
  endif()
  add_library(${name}_objects OBJECT ${arg_SOURCES})
  target_include_directories(${name}_objects PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name}_objects PRIVATE ${arg_DEFINITIONS})
  target_link_libraries(${name}_objects PRIVATE terrain::options
    terrain::version GTest::gtest)
  # The precompiled header holds only with the flags it was made with: a
  # definition of the program's own could change what it stands for.
  if(label STREQUAL "unit" AND NOT arg_DEFINITIONS)
    target_precompile_headers(${name}_objects REUSE_FROM test_precompiled)
  endif()
  list(LENGTH arg_SOURCES sources)
  if(TERRAIN_UNITY_TESTS AND sources GREATER 1)
    set_target_properties(${name}_objects PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TERRAIN_UNITY_BATCH_SIZE})
  endif()
  add_executable(${name} $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name} PRIVATE
    ${arg_LIBRARIES} test_support terrain::options GTest::gtest_main)
  if(NOT DEFINED arg_COST)
    set(arg_COST ${TERRAIN_TEST_COST_${label}})
  endif()
  # A parameterized test keeps its instance's name: CMake's pretty names put
  # GoogleTest's printed parameter in the name after a named instance.
  gtest_discover_tests(${name} NO_PRETTY_VALUES
    PROPERTIES LABELS ${label} RESOURCE_GROUPS ${TERRAIN_TEST_SLOT}
      COST ${arg_COST})
endfunction()
