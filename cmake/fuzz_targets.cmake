# Fuzz targets: each a source beside the module it drives that defines
# LLVMFuzzerTestOneInput, with its corpus in the folder beside it named as
# the source without its extension: seeds/, the inputs a run starts from, regressions/, every input that
# ever failed, and optionally `dictionary`, words for libFuzzer to try.
#
# In a fuzz tree (TERRAIN_FUZZ, configured with clang by the `fuzz` preset)
# each target is a libFuzzer program in bin/, built with libFuzzer's
# coverage and with AddressSanitizer and UndefinedBehaviorSanitizer; the
# `fuzz_targets` target builds them all. In a tree with the tests each is
# instead a program that feeds every file of its corpus to the target once,
# built with that tree's compiler and sanitizers, and registered as a unit
# test. Either way the check tree learns their names and corpora from the
# TERRAIN_FUZZ_TARGETS property, to run each for a while (tools/checks).
if(TERRAIN_FUZZ)
  add_custom_target(fuzz_targets)
endif()

# terrain_fuzz_target(<name> SOURCE <source> LIBRARIES <library>...): the
# fuzz target <name> of <source>, linked to the libraries named.
function(terrain_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE" "LIBRARIES")
  get_filename_component(stem ${arg_SOURCE} NAME_WE)
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${stem})
  set_property(GLOBAL APPEND PROPERTY TERRAIN_FUZZ_TARGETS ${name})
  set_property(GLOBAL PROPERTY TERRAIN_FUZZ_CORPUS_${name} ${corpus})
  if(TERRAIN_FUZZ)
    add_executable(${name} ${arg_SOURCE})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} terrain::options)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
    add_dependencies(fuzz_targets ${name})
  elseif(BUILD_TESTING)
    add_executable(${name}_replay ${arg_SOURCE}
      ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay.cpp)
    target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name}_replay PRIVATE ${arg_LIBRARIES} terrain::options)
    add_test(NAME ${name}_corpus
      COMMAND ${name}_replay ${corpus}/seeds ${corpus}/regressions)
    terrain_test_properties(unit ${name}_corpus)
  endif()
endfunction()
