# Test: cmake -DREADME=PATH -DPACKAGES=NAME... -P check_readme_version.cmake
# Fails when the README does not name the packages of the project's version.
file(READ ${README} readme)
foreach(package IN LISTS PACKAGES)
  string(FIND "${readme}" "${package}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${README} does not name ${package}: the install section is not at this version")
  endif()
endforeach()
