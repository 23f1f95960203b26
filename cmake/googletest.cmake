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

# A Linux tool built for another processor runs under the emulator: the process tests start it
# through a script that hands it to the emulator, so that every way they start it (directly, under
# a shell or a limit setter, after a fork) works without the system knowing the binary's format.
# The Windows build's tests run the tool from inside Wine, which starts it itself.
if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32)
  set(tovik_emulated_tool ${CMAKE_BINARY_DIR}/tovik-emulated)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "' '" tovik_emulator_words)
  file(GENERATE OUTPUT ${tovik_emulated_tool}
    CONTENT "#!/bin/sh\n# Runs the built tool under the emulator.\nexec '${tovik_emulator_words}' '$<TARGET_FILE:tovik>' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
endif()

# tovik_add_process_test(NAME SOURCES... LIBS...): a tovik_add_test that runs the built tool as a
# process; the tool's path reaches the test as TOVIK_TOOL_PATH, and TOVIK_TOOL_EMULATED is 1 where
# that path is the script that runs it under the emulator.
function(tovik_add_process_test name)
  tovik_add_test(${name} ${ARGN})
  if(tovik_emulated_tool)
    target_compile_definitions(${name} PRIVATE TOVIK_TOOL_PATH="${tovik_emulated_tool}"
      TOVIK_TOOL_EMULATED=1)
  else()
    target_compile_definitions(${name} PRIVATE TOVIK_TOOL_PATH="$<TARGET_FILE:tovik>"
      TOVIK_TOOL_EMULATED=0)
  endif()
  add_dependencies(${name} tovik)
endfunction()
