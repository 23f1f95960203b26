# Read by CPack before it makes each kind of package (CPACK_PROJECT_CONFIG_FILE): the times of
# every package, and the install components each holds (cmake/packaging.cmake says what each
# component is).
include(${CMAKE_CURRENT_LIST_DIR}/package_time.cmake)

# component_projects(COMPONENT...): the build's install, one component after the other.
macro(component_projects)
  set(CPACK_INSTALL_CMAKE_PROJECTS "")
  foreach(component IN ITEMS ${ARGN})
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_TOVIK_BINARY_DIR}" tovik ${component} /)
  endforeach()
endmacro()

if(CPACK_GENERATOR STREQUAL "DEB")
  component_projects(ALL lintian)
elseif(CPACK_GENERATOR STREQUAL "RPM")
  component_projects(Unspecified zsh_rpm)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  component_projects(archive)
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
endif()
