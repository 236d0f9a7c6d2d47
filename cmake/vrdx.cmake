# A deliverable: a shared library carrying its Windows file name.
function(vrdx_deliverable name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".DLL" OUTPUT_NAME ${name})
  target_link_libraries(${name} PRIVATE platform)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  # Its declared resources go into the file's .plat_res section, which the
  # loader reads without running the module.
  add_dependencies(${name} plat_resgen)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/buildtools/plat_resgen)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:plat_resgen>
            $<TARGET_FILE:${name}> ${CMAKE_OBJCOPY}
    VERBATIM)
endfunction()

# An outside stand-in: built like a deliverable, for tests and the sample job only.
function(vrdx_outside_module name)
  vrdx_deliverable(${name} ${ARGN})
endfunction()

# One test program per folder: every *.cpp in the calling folder, one CTest
# label named after the area.
function(vrdx_add_tests label)
  cmake_parse_arguments(ARG "" "SHARD_SIZE" "LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${label}_tests ${test_sources})
  target_link_libraries(${label}_tests PRIVATE ${ARG_LIBS} platform_testing platform GTest::gtest GTest::gtest_main)
  # GoogleTest and the umbrella platform header are in nearly every test file.
  target_precompile_headers(${label}_tests PRIVATE <gtest/gtest.h> <platform/windows.h>)
  # Under the sanitizers clang compiles the tests' own code about twice as fast
  # unoptimised; the code they test keeps -O1.
  if(VRDX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${label}_tests PRIVATE -O0)
  endif()
  target_compile_definitions(${label}_tests PRIVATE
    VRDX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VRDX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT ARG_SHARD_SIZE)
    set(ARG_SHARD_SIZE 12)
  endif()
  vrdx_add_test_shards(${label} ${label}_tests "${test_sources}" ${ARG_SHARD_SIZE})
endfunction()

# The tests of a program run as CTest entries of about a dozen tests each
# (GoogleTest's sharding): a sanitized process takes a good part of a second
# to start, which one process per test would pay thousands of times.
# Folders of long tests take a smaller shard size; their shards are started
# first, so that no long shard is left running alone at the end.
# `ctest -L <label>` runs a folder's shards; a single test runs with
# `bin/<label>_tests --gtest_filter=Suite.Name`.
function(vrdx_add_test_shards label program sources size)
  set(count 0)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} tests REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH tests n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  math(EXPR shards "(${count} + ${size} - 1) / ${size}")
  math(EXPR cost "1200 / ${size}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${label}/${index} COMMAND ${program} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${label}/${index} PROPERTIES LABELS ${label} COST ${cost}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()
