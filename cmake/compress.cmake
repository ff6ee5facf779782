# Compresses a file as Debian wants documentation compressed: gzip -9n, no
# name and no time stamp in the header, so the same text gives the same
# bytes.  Given VERSION, the file is the manual page, and the installed page
# carries the version in the centre of its footer (the fourth field of the
# .TH line), which the page in the source tree leaves as plain "lisp".  A
# first line of preprocessor hints ('\" t, for tbl) may come before it.
#
#   cmake -DSOURCE=FILE -DOUTPUT=FILE.gz [-DVERSION=x.y.z] -P compress.cmake
file(READ "${SOURCE}" text)
if(DEFINED VERSION)
  set(heading "^('[^\n]*\n)?\\.TH LISP 1 \"([^\"]*)\" \"lisp\" ")
  if(NOT text MATCHES "${heading}")
    message(FATAL_ERROR "${SOURCE} does not begin with .TH LISP 1 \"...\" \"lisp\"")
  endif()
  string(REGEX REPLACE "${heading}" "\\1.TH LISP 1 \"\\2\" \"lisp ${VERSION}\" "
    text "${text}")
endif()
string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
file(WRITE "${plain}" "${text}")
execute_process(COMMAND gzip -9n -c "${plain}" OUTPUT_FILE "${OUTPUT}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip -9n failed on ${plain}")
endif()
