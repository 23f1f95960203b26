# The release form of the tool: a static binary with full RELRO on Linux, an application manifest
# on Windows.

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

# Optimised Linux builds are linked with full RELRO, so that no relocated pointer stays writable
# while the tool runs. With TOVIK_STATIC (the default) they link libc, libstdc++ and libgcc into
# the tool, so that a run does not wait for the dynamic loader; a static position-independent
# executable keeps address-space randomisation. Where the toolchain cannot make one, libstdc++
# and libgcc alone are linked in. Without TOVIK_STATIC the tool is an ordinary PIE, linked to the
# system's shared libraries, as a distribution builds it. The sanitizer builds stay dynamic: their
# runtimes need the loader.
set(TOVIK_STATIC_PIE OFF)
if(NOT WIN32 AND NOT TOVIK_SANITIZED)
  set(tovik_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  target_link_options(tovik PRIVATE $<${tovik_optimised}:LINKER:-z,relro,-z,now>)
  tovik_check_after_link(full_relro -DOPTIMISED=${tovik_optimised} -DREADELF=${CMAKE_READELF})

  if(TOVIK_STATIC)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    check_cxx_source_compiles(
      "#include <iostream>\n#include <string>\nint main(int c, char**) { std::cout << std::string(c, 'x'); }"
      TOVIK_HAVE_STATIC_PIE)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
  endif()
  if(TOVIK_STATIC AND TOVIK_HAVE_STATIC_PIE)
    set(TOVIK_STATIC_PIE ON)
    set(tovik_link_options -static-pie)
    message(STATUS "Optimised builds of tovik link as a static PIE")
  else()
    # Position-independent code (CMAKE_POSITION_INDEPENDENT_CODE, set for every target) then
    # links the tool with -pie, where the compiler does not by default.
    include(CheckPIESupported)
    check_pie_supported()
    if(TOVIK_STATIC)
      set(tovik_link_options -static-libstdc++ -static-libgcc)
      message(STATUS "Optimised builds of tovik link libstdc++ and libgcc statically (no static PIE)")
    else()
      set(tovik_link_options "")
      message(STATUS "Optimised builds of tovik link to the shared libraries (TOVIK_STATIC is off)")
    endif()
  endif()

  target_link_options(tovik PRIVATE $<${tovik_optimised}:${tovik_link_options}>)
  # The build fails when a statically linked tool needs a shared library beyond libc or is no
  # PIE.
  if(TOVIK_STATIC)
    tovik_check_after_link(static_binary
      -DOPTIMISED=${tovik_optimised} -DREADELF=${CMAKE_READELF})
  endif()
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
