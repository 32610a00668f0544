# Fails when a test of the tree lacks exactly one of the labels unit, e2e
# and checks, or the slot that keeps as many tests at once as the machine
# has slots: a test without them is left out of its part of the tests, or
# runs beyond the slots.
#   cmake -DCTEST=<ctest> -DTREE=<build tree> -P test_labels.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CTEST} --test-dir ${TREE} --show-only=json-v1
  OUTPUT_VARIABLE _json RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "ctest --show-only=json-v1 failed in ${TREE}")
endif()

set(_kinds unit e2e checks)
set(_wrong)
string(JSON _count LENGTH "${_json}" tests)
if(_count EQUAL 0)
  message(FATAL_ERROR "no tests registered in ${TREE}")
endif()
math(EXPR _last "${_count} - 1")
foreach(_i RANGE ${_last})
  string(JSON _name GET "${_json}" tests ${_i} name)
  set(_labels)
  set(_slot NO)
  string(JSON _properties ERROR_VARIABLE _none GET "${_json}" tests ${_i} properties)
  if(NOT _none)
    string(JSON _property_count LENGTH "${_properties}")
    math(EXPR _last_property "${_property_count} - 1")
    foreach(_p RANGE ${_last_property})
      string(JSON _property GET "${_properties}" ${_p} name)
      if(_property STREQUAL "LABELS")
        string(JSON _label_count LENGTH "${_properties}" ${_p} value)
        math(EXPR _last_label "${_label_count} - 1")
        foreach(_l RANGE ${_last_label})
          string(JSON _label GET "${_properties}" ${_p} value ${_l})
          if(_label IN_LIST _kinds)
            list(APPEND _labels ${_label})
          endif()
        endforeach()
      elseif(_property STREQUAL "RESOURCE_GROUPS")
        set(_slot YES)
      endif()
    endforeach()
  endif()
  list(LENGTH _labels _kind_count)
  if(NOT _kind_count EQUAL 1 OR NOT _slot)
    string(APPEND _wrong "\n  ${_name} (labels: ${_labels}; slot: ${_slot})")
  endif()
endforeach()
list(JOIN _kinds ", " _kind_list)
if(_wrong)
  message(FATAL_ERROR "tests without one of the labels ${_kind_list}, or without "
    "a slot; register them with terrain_test_program, terrain_e2e_test "
    "(tests/CMakeLists.txt) or terrain_test_properties "
    "(cmake/test_registration.cmake):${_wrong}")
endif()
message("ok: every test has one of the labels ${_kind_list} and its slot")
