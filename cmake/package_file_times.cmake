# Run by CPack before it makes a package from its staging tree (CPACK_PRE_BUILD_SCRIPTS): every
# file and folder of the tree takes the time SOURCE_DATE_EPOCH (cmake/package_time.cmake), so
# that two clones, whose files were written at different times, make the same package. The
# Debian package and the archive take that time anyway; rpmbuild only clamps later times to it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
execute_process(COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH}
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" ${entries} COMMAND_ERROR_IS_FATAL ANY)
