# What `cmake --install` puts where, and the packages CPack makes from it: on Linux a Debian
# package, an RPM and a release archive, on Windows a zip. The version comes from project() alone.
# The install components sort what goes where (cmake/package_config.cmake picks them for each
# package): the unnamed one holds what every install of the FHS layout holds; `zsh_debian` the zsh
# completion where Debian's zsh looks, and `zsh_rpm` (left out of a plain install) where the
# zsh of RPM systems looks; `lintian` (left out too) the override that means something only in a
# Debian package; `archive` (left out too) the release archive's flat folder.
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
  # tovik_install_tool(DIR [COMPONENT...]): installs the tool in DIR; a stripped install (a
  # package's) also drops the compiler's identification strings.
  function(tovik_install_tool dir)
    install(TARGETS tovik RUNTIME DESTINATION ${dir} ${ARGN})
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/tovik\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()" ${ARGN})
  endfunction()
  tovik_install_tool(${CMAKE_INSTALL_BINDIR})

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
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions COMPONENT zsh_debian)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/_tovik
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions COMPONENT zsh_rpm EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/tovik.fish
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/copyright
    ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${TOVIK_LINKED_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
  # lintian takes a static PIE for a shared library; the override says why it is none.
  if(TOVIK_STATIC_PIE)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/tovik.lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tovik
      CONFIGURATIONS Release RelWithDebInfo MinSizeRel COMPONENT lintian EXCLUDE_FROM_ALL)
  endif()

  # The release archive: one folder holding the tool, the manual page as man reads it with -l,
  # the completions under their own names, the README with the documents it links to, and the
  # licence.
  set(archive COMPONENT archive EXCLUDE_FROM_ALL)
  tovik_install_tool(. ${archive})
  install(FILES ${CMAKE_BINARY_DIR}/tovik.1 ${PROJECT_SOURCE_DIR}/completion/tovik.bash
    ${PROJECT_SOURCE_DIR}/completion/_tovik ${PROJECT_SOURCE_DIR}/completion/tovik.fish
    ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . ${archive})
  install(FILES ${TOVIK_LINKED_DOCS} DESTINATION docs ${archive})

  # The RPM's changelog, in its own format, from the latest entry of Debian's.
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog debian_changelog)
  set(rpm_changes "")
  foreach(line IN LISTS debian_changelog)
    if(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      set(rpm_changelog_head
        "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} ${CMAKE_MATCH_1}")
      break()
    elseif(line MATCHES "^  [*] (.*)")
      string(APPEND rpm_changes "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    (.*)")
      string(APPEND rpm_changes "  ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  if(NOT rpm_changelog_head)
    message(FATAL_ERROR "packaging/debian/changelog has no entry ending in a ' -- ' line")
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/rpm-changelog
    CONTENT "${rpm_changelog_head} - ${PROJECT_VERSION}-1\n${rpm_changes}")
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
# Two builds of one commit make the same package: its times are the commit's. Each kind of
# package takes its own install components.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_config.cmake)
set(CPACK_TOVIK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_TOVIK_BINARY_DIR ${CMAKE_BINARY_DIR})
# A package has the same rights and bytes whatever the umask of whoever makes it.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_rights.cmake
  ${CMAKE_CURRENT_LIST_DIR}/package_file_times.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_rights.cmake
  ${CMAKE_CURRENT_LIST_DIR}/package_sums.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
else()
  set(CPACK_GENERATOR DEB)
  # The release archive's name and folder: the processor as the kernel names it.
  set(CPACK_PACKAGE_FILE_NAME
    ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}-linux)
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

  # The RPM: rpmbuild reads the dependencies off the binary itself, for either processor.
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  # RPM systems capitalise the summary.
  set(CPACK_RPM_PACKAGE_SUMMARY "Print lines of very large text files without loading them")
  set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
  set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
  set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_BINARY_DIR}/rpm-changelog)
  # The folders the system's and the shells' own packages hold are not the RPM's.
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1
    /usr/share/bash-completion /usr/share/bash-completion/completions
    /usr/share/zsh /usr/share/zsh/site-functions
    /usr/share/fish /usr/share/fish/vendor_completions.d)
  # Two builds make the same bytes: the build host and time are fixed (the time is
  # SOURCE_DATE_EPOCH, cmake/package_time.cmake), every file's time is clamped to it, and no
  # build-id links are added. The tool is stripped by CPack, with the target's strip; rpmbuild's
  # own steps after the install (which would strip with the machine's strip, and compress what is
  # compressed already) are left out.
  set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${TOVIK_PACKAGE_MAINTAINER}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none
%define __os_install_post %{nil}")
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
  set(tovik_packages tovik-${PROJECT_VERSION}-win64.zip)
  foreach(pair IN ITEMS amd64:x86_64 arm64:aarch64)
    string(REGEX REPLACE ":.*" "" debian_name ${pair})
    string(REGEX REPLACE ".*:" "" processor ${pair})
    list(APPEND tovik_packages tovik_${PROJECT_VERSION}_${debian_name}.deb
      tovik-${PROJECT_VERSION}-1.${processor}.rpm tovik-${PROJECT_VERSION}-${processor}-linux.tar.gz)
  endforeach()
  add_test(NAME readme_install_version
    COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
      "-DPACKAGES=${tovik_packages}" -P ${CMAKE_CURRENT_LIST_DIR}/check_readme_version.cmake)
endif()
