# What `cmake --install` puts where, and the packages CPack makes from it: a Debian package on
# Linux, a zip on Windows. The version comes from project() alone.
include(GNUInstallDirs)

# The manual page carries the version in its footer.
configure_file(${PROJECT_SOURCE_DIR}/docs/tovik.1.in ${CMAKE_BINARY_DIR}/tovik.1 @ONLY)

# The documents the README links to, shipped beside it so that its links work where it is installed.
set(TOVIK_LINKED_DOCS
  ${PROJECT_SOURCE_DIR}/docs/benchmarks.md
  ${PROJECT_SOURCE_DIR}/docs/benchmarks.png
  ${PROJECT_SOURCE_DIR}/docs/design.md)

if(WIN32)
  # A zip is unpacked wherever its user likes: the program and its README side by side.
  install(TARGETS tovik RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${TOVIK_LINKED_DOCS} DESTINATION docs)
else()
  install(TARGETS tovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/tovik.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Each completion where its shell looks on Debian, under the install prefix.
  install(FILES ${PROJECT_SOURCE_DIR}/completion/tovik.bash
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME tovik)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/_tovik
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/tovik.fish
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${TOVIK_LINKED_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
endif()

set(TOVIK_PACKAGE_MAINTAINER "tovik maintainers <maintainers@tovik.example>"
  CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME tovik)
set(CPACK_PACKAGE_VENDOR "tovik maintainers")
set(CPACK_PACKAGE_CONTACT "${TOVIK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "print a random line, the last lines first, a matching line or the first lines of a large text file")
set(CPACK_PACKAGE_DESCRIPTION
  "tovik prints lines of text files that may be far too large to load into memory: one line at
random, every line from the last to the first, the first line that begins with a given prefix,
or the first N lines. It never loads the whole file and never writes to it: it walks line
boundaries 200 bytes at a time and holds only the line it is printing, so a random line costs
milliseconds on a file of any size.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOVIK_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The dependencies are read off the binary: none for a static build, libc otherwise.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

if(TOVIK_TESTS AND NOT WIN32)
  # Tab completion in each real shell, held to the command table's words.
  foreach(completion IN ITEMS "bash;tovik.bash" "zsh;_tovik" "fish;tovik.fish")
    list(GET completion 0 shell)
    list(GET completion 1 script)
    add_test(NAME ${shell}_completion
      COMMAND bash ${PROJECT_SOURCE_DIR}/completion/completion_test.sh ${shell}
        ${PROJECT_SOURCE_DIR}/completion/${script} $<TARGET_FILE:command_words>)
    set_tests_properties(${shell}_completion PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
  endforeach()
  # The README's install section names the packages this version makes.
  add_test(NAME readme_install_version
    COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
      -DDEB=tovik_${PROJECT_VERSION}_amd64.deb -DZIP=${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64.zip
      -P ${CMAKE_CURRENT_LIST_DIR}/check_readme_version.cmake)
endif()
