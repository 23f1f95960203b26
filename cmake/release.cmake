# The release form of the tool: a static binary on Linux, an application manifest on Windows.

# tovik_check_after_link(NAME DEFINITIONS...): runs cmake/check_NAME.cmake on the linked tool
# in every full build, after each link, with -DBINARY and the given definitions.
function(tovik_check_after_link name)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/tovik_${name}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} ${ARGN} -DBINARY=$<TARGET_FILE:tovik>
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_${name}.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS tovik $<TARGET_FILE:tovik> ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_${name}.cmake
    COMMENT "Checking the linked tool: ${name}"
    VERBATIM)
  add_custom_target(tovik_${name}_check ALL DEPENDS ${stamp})
endfunction()

# Optimised Linux builds link libc, libstdc++ and libgcc into the tool, so that a run does not
# wait for the dynamic loader; a static position-independent executable keeps address-space
# randomisation. Where the toolchain cannot make one, libstdc++ and libgcc alone are linked in.
# The sanitizer build stays dynamic: its runtimes need the loader.
if(NOT WIN32 AND NOT TOVIK_SANITIZE)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles(
    "#include <iostream>\n#include <string>\nint main(int c, char**) { std::cout << std::string(c, 'x'); }"
    TOVIK_HAVE_STATIC_PIE)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(TOVIK_HAVE_STATIC_PIE)
    set(tovik_static_link_options -static-pie)
    message(STATUS "Optimised builds of tovik link as a static PIE")
  else()
    # POSITION_INDEPENDENT_CODE below then links the tool with -pie, where the compiler does
    # not by default.
    include(CheckPIESupported)
    check_pie_supported()
    set(tovik_static_link_options -static-libstdc++ -static-libgcc)
    message(STATUS "Optimised builds of tovik link libstdc++ and libgcc statically (no static PIE)")
  endif()

  # A position-independent executable needs position-independent objects in every library it
  # links, whatever the compiler's default.
  function(tovik_make_position_independent target)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    foreach(library IN LISTS libraries)
      if(TARGET ${library})
        get_target_property(imported ${library} IMPORTED)
        get_target_property(aliased ${library} ALIASED_TARGET)
        if(aliased)
          set(library ${aliased})
        endif()
        if(NOT imported)
          set_property(TARGET ${library} PROPERTY POSITION_INDEPENDENT_CODE ON)
          tovik_make_position_independent(${library})
        endif()
      endif()
    endforeach()
  endfunction()
  set_property(TARGET tovik PROPERTY POSITION_INDEPENDENT_CODE ON)
  tovik_make_position_independent(tovik)

  set(tovik_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  target_link_options(tovik PRIVATE $<${tovik_optimised}:${tovik_static_link_options}>)
  # The build fails when the linked tool needs a shared library beyond libc or is no PIE.
  tovik_check_after_link(static_binary
    -DOPTIMISED=${tovik_optimised} -DREADELF=${CMAKE_READELF})
endif()

# tovik.exe declares that it handles paths of 260 characters or more, and the Windows versions
# it was made for; the build fails when the manifest is not in the linked program.
if(WIN32)
  enable_language(RC)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tovik.exe.manifest.in
    ${CMAKE_CURRENT_BINARY_DIR}/tovik.exe.manifest @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tovik.rc.in
    ${CMAKE_CURRENT_BINARY_DIR}/tovik.rc @ONLY)
  target_sources(tovik PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/tovik.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/tovik.rc TARGET_DIRECTORY tovik
    APPEND PROPERTY OBJECT_DEPENDS
    ${CMAKE_CURRENT_BINARY_DIR}/tovik.exe.manifest)
  tovik_check_after_link(manifest)
endif()
