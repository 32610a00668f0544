# How the tests are registered with CTest: their labels, and how many of
# them run at once.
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
math(EXPR TERRAIN_TEST_SLOTS "${TERRAIN_TEST_CORES} * 3 / 2")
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

# terrain_discover_tests(<target> <label> <cost>): registers each test of the
# GoogleTest program <target> with CTest under <label>, taking one slot.
# A parameterized test keeps its instance's name: CMake's pretty names put
# GoogleTest's printed parameter in the name after a named instance.
function(terrain_discover_tests target label cost)
  gtest_discover_tests(${target} NO_PRETTY_VALUES
    PROPERTIES LABELS ${label} RESOURCE_GROUPS ${TERRAIN_TEST_SLOT}
      COST ${cost})
endfunction()

# terrain_test_properties(<label> <test>...): gives tests added with
# add_test their label and their slot.
function(terrain_test_properties label)
  set_tests_properties(${ARGN} PROPERTIES
    LABELS ${label} RESOURCE_GROUPS ${TERRAIN_TEST_SLOT})
endfunction()

# The headers every test source includes, GoogleTest's above all, parsed
# once into a precompiled header that the unit tests' sources reuse rather
# than once for each source: some 2 s of each compile. The end-to-end test
# sources, the build's longest compiles, start at once instead of waiting
# the 5 s it takes to make.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/test_precompiled.cpp
  CONTENT "// The source of the tests' precompiled header.\n")
add_library(test_precompiled OBJECT
  ${PROJECT_BINARY_DIR}/generated/test_precompiled.cpp)
target_link_libraries(test_precompiled PRIVATE terrain::options GTest::gtest)
target_precompile_headers(test_precompiled PRIVATE
  <filesystem> <string> <vector> <gtest/gtest.h>)

# terrain_test_program(<name> <label> SOURCES <source>...
#                      [LIBRARIES <library>...] [DEFINITIONS <definition>...]
#                      [COST <cost>]):
# the GoogleTest program <name> from its sources, linked to the libraries
# named and to the test support helpers, its tests registered under <label>
# with the cost given (a program whose tests take seconds each) or the
# label's.
#
# The sources compile in an object library that waits for no target: every
# header of the project is found from the source tree, so only the link
# waits for the libraries, and the test sources, the longest compiles of the
# build, start at once instead of after every library they link.
function(terrain_test_program name label)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "COST" "SOURCES;LIBRARIES;DEFINITIONS")
  add_library(${name}_objects OBJECT ${arg_SOURCES})
  target_include_directories(${name}_objects PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name}_objects PRIVATE ${arg_DEFINITIONS})
  target_link_libraries(${name}_objects PRIVATE terrain::options
    terrain::version GTest::gtest)
  if(label STREQUAL "unit")
    target_precompile_headers(${name}_objects REUSE_FROM test_precompiled)
  endif()
  if(TERRAIN_UNITY_TESTS)
    # Each source of its own repeats the code generated for the same
    # GoogleTest templates; three to a batch still compile side by side.
    set_target_properties(${name}_objects PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 3)
  endif()
  add_executable(${name} $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name} PRIVATE
    ${arg_LIBRARIES} test_support terrain::options GTest::gtest_main)
  if(NOT DEFINED arg_COST)
    set(arg_COST ${TERRAIN_TEST_COST_${label}})
  endif()
  terrain_discover_tests(${name} ${label} ${arg_COST})
endfunction()
