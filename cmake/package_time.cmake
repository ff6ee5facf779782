# Read by cpack before it makes the Debian package (CPACK_PROJECT_CONFIG_FILE,
# see package.cmake).  Unless SOURCE_DATE_EPOCH is exported, it is set to
# the time of the latest entry of the changelog, which the DEB generator
# then gives every time stamp in the package: the same commit makes the
# same package, byte for byte, whenever it is built.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  file(STRINGS "${CPACK_LISP_CHANGELOG}" signature REGEX "^ -- .*>  " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" when "${signature}")
  execute_process(COMMAND date -d "${when}" +%s
    OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT stamp MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no time in the latest entry of ${CPACK_LISP_CHANGELOG}: ${signature}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${stamp}")
endif()
