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
# As many tests run at once as the machine has logical cores. A preset can
# give CTest only a fixed number of jobs, so the test preset gives it a
# ceiling and this resource file, written when the tests are configured, in
# which the machine has one slot per core; each test takes one slot.
cmake_host_system_information(RESULT TERRAIN_TEST_CORES
  QUERY NUMBER_OF_LOGICAL_CORES)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/test_resources.json
  CONTENT [[{
  "version": { "major": 1, "minor": 0 },
  "local": [ { "cores": [ { "id": "machine", "slots": @TERRAIN_TEST_CORES@ } ] } ]
}
]] @ONLY)
set(TERRAIN_TEST_SLOT "cores:1")

# terrain_discover_tests(<target> <label>): registers each test of the
# GoogleTest program <target> with CTest under <label>, taking one slot.
function(terrain_discover_tests target label)
  gtest_discover_tests(${target}
    PROPERTIES LABELS ${label} RESOURCE_GROUPS ${TERRAIN_TEST_SLOT})
endfunction()

# terrain_test_properties(<label> <test>...): gives tests added with
# add_test their label and their slot.
function(terrain_test_properties label)
  set_tests_properties(${ARGN} PROPERTIES
    LABELS ${label} RESOURCE_GROUPS ${TERRAIN_TEST_SLOT})
endfunction()
