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

# A Linux program built for another processor runs under the emulator. The tests that start one
# themselves start it through a script that hands it to the emulator, so that every way they
# start it (from a shell, after a fork, from a copy) works without the system knowing the
# binary's format. The Windows build's tests start the tool from inside Wine, which runs it
# itself.
if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32)
  set(TOVIK_EMULATED ON)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "' '" tovik_quoted_emulator)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " tovik_emulator_words)
else()
  set(TOVIK_EMULATED OFF)
endif()

# tovik_startable_path(TARGET VARIABLE): sets VARIABLE to a path that starts TARGET's program on
# this machine: the program itself, or under emulation the script that runs it.
function(tovik_startable_path target variable)
  if(TOVIK_EMULATED)
    set(script ${CMAKE_BINARY_DIR}/${target}-emulated)
    set(${variable} ${script} PARENT_SCOPE)
    get_property(made GLOBAL PROPERTY tovik_emulated_scripts)
    if(script IN_LIST made)
      return()
    endif()
    set_property(GLOBAL APPEND PROPERTY tovik_emulated_scripts ${script})
    file(GENERATE OUTPUT ${script}
      CONTENT "#!/bin/sh\n# Runs ${target} under the emulator.\nexec '${tovik_quoted_emulator}' '$<TARGET_FILE:${target}>' \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
  else()
    set(${variable} $<TARGET_FILE:${target}> PARENT_SCOPE)
  endif()
endfunction()

# tovik_add_process_test(NAME SOURCES... LIBS...): a tovik_add_test that runs the built tool as a
# process; the path that starts it reaches the test as TOVIK_TOOL_PATH. Under emulation a wrapper
# that sets a limit first names the emulator and the tool themselves (TOVIK_TOOL_EMULATOR, its
# words separated by spaces, and TOVIK_TOOL_BINARY), so that no script needs room under that
# limit.
function(tovik_add_process_test name)
  tovik_add_test(${name} ${ARGN})
  tovik_startable_path(tovik tool_path)
  target_compile_definitions(${name} PRIVATE TOVIK_TOOL_PATH="${tool_path}")
  if(TOVIK_EMULATED)
    target_compile_definitions(${name} PRIVATE
      TOVIK_TOOL_EMULATOR="${tovik_emulator_words}" TOVIK_TOOL_BINARY="$<TARGET_FILE:tovik>")
  endif()
  add_dependencies(${name} tovik)
endfunction()
