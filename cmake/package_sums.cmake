# Run by CPack after it makes a package and before it copies it to where it lands
# (CPACK_POST_BUILD_SCRIPTS): SHA256SUMS beside the packages holds the SHA-256 of each, one line
# per package as `sha256sum -c` reads it, the lines of packages made earlier kept and the line of
# one made again replaced.
set(sums_file "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  set(lines "")
  if(EXISTS "${sums_file}")
    file(STRINGS "${sums_file}" lines)
    list(FILTER lines EXCLUDE REGEX "^[0-9a-f]+  ${name}$")
  endif()
  file(SHA256 "${package}" sum)
  list(APPEND lines "${sum}  ${name}")
  list(SORT lines)
  list(JOIN lines "\n" text)
  file(WRITE "${sums_file}" "${text}\n")
endforeach()
