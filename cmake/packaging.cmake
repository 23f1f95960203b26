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

set(TOVIK_PACKAGE_MAINTAINER "tovik maintainers <maintainers@tovik.example>"
  CACHE STRING "Maintainer named in the packages")

if(WIN32)
  # A zip is unpacked wherever its user likes: the program, its README and its licence side by
  # side, the licence named so that a double click opens it.
  install(TARGETS tovik RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  install(FILES ${TOVIK_LINKED_DOCS} DESTINATION docs)
else()
  install(TARGETS tovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (the package's) also drops the compiler's identification strings.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tovik\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")

  # The documentation as Debian lays it out: the manual page and the changelog compressed with
  # neither a name nor a time in them, so that two builds make the same bytes, and the licence
  # in the machine-readable copyright format, made from LICENSE.
  find_program(TOVIK_GZIP gzip REQUIRED)
  function(tovik_gzip input output)
    add_custom_command(OUTPUT ${output}
      COMMAND ${TOVIK_GZIP} -9n -c ${input} > ${output}
      DEPENDS ${input}
      COMMENT "Compressing ${output}"
      VERBATIM)
  endfunction()
  tovik_gzip(${CMAKE_BINARY_DIR}/tovik.1 ${CMAKE_BINARY_DIR}/tovik.1.gz)
  tovik_gzip(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
  add_custom_target(tovik_documentation ALL
    DEPENDS ${CMAKE_BINARY_DIR}/tovik.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)

  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
    message(FATAL_ERROR "LICENSE has no line 'Copyright (c) ...' followed by the licence's terms")
  endif()
  set(copyright_holders ${CMAKE_MATCH_1})
  # Each line of the terms is indented by one space; an empty line becomes " .".
  string(STRIP "${CMAKE_MATCH_2}" terms)
  string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms " ${terms}")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tovik
Upstream-Contact: ${TOVIK_PACKAGE_MAINTAINER}

Files: *
Copyright: ${copyright_holders}
License: Expat
${terms}
")

  install(FILES ${CMAKE_BINARY_DIR}/tovik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/tovik.bash
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME tovik)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/_tovik
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/tovik.fish
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/copyright
    ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${TOVIK_LINKED_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
  # lintian takes a static PIE for a shared library; the override says why it is none.
  if(TOVIK_STATIC_PIE)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/tovik.lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tovik
      CONFIGURATIONS Release RelWithDebInfo MinSizeRel)
  endif()
endif()

set(CPACK_PACKAGE_NAME tovik)
set(CPACK_PACKAGE_VENDOR "tovik maintainers")
set(CPACK_PACKAGE_CONTACT "${TOVIK_PACKAGE_MAINTAINER}")
# Debian shows the summary after the name and each description line indented by a space: the
# summary stays under 80 columns, and so does each line below.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print lines of very large text files without loading them")
set(CPACK_PACKAGE_DESCRIPTION
  "tovik prints lines of text files that may be far too large to load into
memory: one line at random, every line from the last to the first, the first
line that begins with a given prefix, or the first N lines. It never loads the
whole file and never writes to it: it walks line boundaries 200 bytes at a
time and holds only a window of the file and the line it is printing, so a
random line costs the same on a file of any size.")
set(CPACK_STRIP_FILES ON)
# Two builds of one commit make the same package: its times are the commit's.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_time.cmake)
set(CPACK_TOVIK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
# A package has the same rights and bytes whatever the umask of whoever makes it.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_rights.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_rights.cmake)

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
  # A native build's package is of the machine's architecture, as dpkg names it; a cross build's
  # is of its target's.
  if(CMAKE_CROSSCOMPILING)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
      set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    else()
      message(FATAL_ERROR "no Debian architecture is known for ${CMAKE_SYSTEM_PROCESSOR}")
    endif()
  endif()
  # The dependencies are read off the binary: none for a static PIE, the shared libraries it is
  # linked to otherwise.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

if(TOVIK_TESTS AND NOT WIN32)
  # Tab completion in each real shell, held to the command table's words.
  tovik_startable_path(command_words command_words_path)
  foreach(completion IN ITEMS "bash;tovik.bash" "zsh;_tovik" "fish;tovik.fish")
    list(GET completion 0 shell)
    list(GET completion 1 script)
    add_test(NAME ${shell}_completion
      COMMAND bash ${PROJECT_SOURCE_DIR}/completion/completion_test.sh ${shell}
        ${PROJECT_SOURCE_DIR}/completion/${script} ${command_words_path})
    set_tests_properties(${shell}_completion PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
  endforeach()
  # The README's install section names the packages this version makes.
  add_test(NAME readme_install_version
    COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
      -DDEB=tovik_${PROJECT_VERSION}_amd64.deb -DARM64_DEB=tovik_${PROJECT_VERSION}_arm64.deb
      -DZIP=${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64.zip
      -P ${CMAKE_CURRENT_LIST_DIR}/check_readme_version.cmake)
endif()
