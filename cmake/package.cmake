# What is installed, by cmake --install and in the Debian package alike, and
# the package's own description.
#
#   bin/lisp                            the program
#   share/man/man1/lisp.1.gz            the manual page, with the version
#   share/doc/lisp/examples/            the example load files and transcripts
#   share/doc/lisp/tutorial.md          the tutorial, where docs/ has one
#   share/doc/lisp/copyright            the copyright and the license
#   share/doc/lisp/changelog.gz         the changes of each version
#   share/lintian/overrides/lisp        why the program is linked statically
#                                       (where it is)
#
# cpack -G DEB in the build folder (tools/package.sh) makes of these
# lisp_VERSION_ARCH.deb, installing under /usr; the same commit makes the
# same package, byte for byte.
include(GNUInstallDirs)

# The manual page and the changelog are compressed in the build, so that
# both kinds of installation get the same files.
set(lisp_package_dir ${CMAKE_BINARY_DIR}/package)
add_custom_command(OUTPUT ${lisp_package_dir}/lisp.1.gz
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/man/lisp.1
          -DOUTPUT=${lisp_package_dir}/lisp.1.gz -DVERSION=${PROJECT_VERSION}
          -P ${PROJECT_SOURCE_DIR}/cmake/compress.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/man/lisp.1 ${PROJECT_SOURCE_DIR}/cmake/compress.cmake
  COMMENT "Stamping the manual page with version ${PROJECT_VERSION}")
add_custom_command(OUTPUT ${lisp_package_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/packaging/changelog
          -DOUTPUT=${lisp_package_dir}/changelog.gz
          -P ${PROJECT_SOURCE_DIR}/cmake/compress.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_SOURCE_DIR}/cmake/compress.cmake
  COMMENT "Compressing the changelog")
add_custom_target(lisp_documents ALL
  DEPENDS ${lisp_package_dir}/lisp.1.gz ${lisp_package_dir}/changelog.gz)

install(TARGETS lisp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Stripped (cmake --install --strip, and in the package) as Debian strips a
# program: also without the compilers' notes in .comment and .note.
if(CMAKE_STRIP)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
      --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lisp\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
endif()
install(FILES ${lisp_package_dir}/lisp.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(GLOB example_files CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/examples/*.lisp ${PROJECT_SOURCE_DIR}/examples/*.out)
install(FILES ${example_files} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# A pattern without wildcards: the build notices when the tutorial appears.
file(GLOB tutorial CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/tutorial.md)
if(tutorial)
  install(FILES ${tutorial} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES packaging/copyright ${lisp_package_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(lisp_linked_statically)
  install(FILES packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME lisp)
endif()

# Only the program as users get it is packaged: not a sanitizer or fuzzing
# build, and not when this project is part of a larger one.
if(LISP_SANITIZE OR LISP_FUZZ OR NOT lisp_top_level)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lisp)
set(CPACK_PACKAGE_CONTACT
  "lisp maintainers <maintainers@users.noreply.c-seed-fb0b25cf.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "interactive interpreter for a tiny Lisp, for learning the language")
file(READ ${PROJECT_SOURCE_DIR}/packaging/description CPACK_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from dpkg-shlibdeps: nothing for the static program, the
# libraries it loads for a dynamic one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# Every time stamp that of the latest changelog entry, unless
# SOURCE_DATE_EPOCH is exported (package_time.cmake).
set(CPACK_LISP_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_time.cmake)
include(CPack)
set(lisp_packaged ON)
