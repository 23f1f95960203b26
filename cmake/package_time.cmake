# Read by CPack before it makes a package. The times in a package are those of the commit the
# tree was built from, unless SOURCE_DATE_EPOCH is set already, so that two builds of one commit
# make the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_TOVIK_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
  else()
    message(WARNING "${CPACK_TOVIK_SOURCE_DIR} is no git checkout and SOURCE_DATE_EPOCH is not "
      "set: the package carries the times of the files, and two builds of it differ")
  endif()
endif()
