# Run by CPack before it makes a package from its staging tree and again after (as
# CPACK_PRE_BUILD_SCRIPTS and CPACK_POST_BUILD_SCRIPTS), so that a package has the same rights and
# bytes whatever the umask of whoever makes it. CPack and install() make the staging tree's folders
# with the umask's rights, and the Debian package's ar members take theirs from the files CPack
# writes; the files installed have the rights install() gives them.
if(NOT CPACK_PACKAGE_FILES)
  # Before: every folder of the staging tree rwxr-xr-x.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
  set(folders "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
      list(APPEND folders "${entry}")
    endif()
  endforeach()
  file(CHMOD ${folders} PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  return()
endif()

# After: each member of a Debian package's ar archive rw-r--r--. An ar archive is "!<arch>\n",
# then each member: a header of 60 ASCII bytes, its mode in octal at byte 40 and its size in
# decimal at byte 48, then its bytes, padded to an even length.
set(mode_field "${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode")
file(WRITE "${mode_field}" "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" package_size)
  set(header 8)
  while(header LESS package_size)
    math(EXPR size_at "${header} + 48")
    file(READ "${package}" member_size OFFSET ${size_at} LIMIT 10)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${header}")
    endif()
    math(EXPR mode_at "${header} + 40")
    execute_process(COMMAND dd "of=${package}" bs=1 seek=${mode_at} count=8 conv=notrunc status=none
      INPUT_FILE "${mode_field}" COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
