# Build check of tovik.exe: cmake -DBINARY=PATH -P check_manifest.cmake
# Fails when the program does not carry its application manifest.
file(STRINGS ${BINARY} long_paths REGEX "<ws2:longPathAware>true</ws2:longPathAware>")
file(STRINGS ${BINARY} versions REGEX "<supportedOS Id=")
if(NOT long_paths OR NOT versions)
  message(FATAL_ERROR "${BINARY} carries no application manifest that declares longPathAware "
    "and the supported Windows versions")
endif()
