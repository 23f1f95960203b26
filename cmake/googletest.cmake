# Finds GoogleTest: the installed package natively, the system's source tree when cross-building.
if(CMAKE_CROSSCOMPILING)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Newer source trees name their targets GTest:: themselves.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# tovik_add_test(NAME SOURCES... LIBS...): one test executable whose cases CTest lists one by one.
function(tovik_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  # Under an emulator the first listing may wait for the emulator's own set-up.
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# tovik_add_process_test(NAME SOURCES... LIBS...): a tovik_add_test that runs the built tool as a
# process; the tool's path reaches the test as TOVIK_TOOL_PATH.
function(tovik_add_process_test name)
  tovik_add_test(${name} ${ARGN})
  target_compile_definitions(${name} PRIVATE TOVIK_TOOL_PATH="$<TARGET_FILE:tovik>")
  add_dependencies(${name} tovik)
endfunction()
