# Writes the Polish manual page of a program from its own --help and
# --version (help2man), gzipped as Debian keeps them, so the page says what
# the program says:
#   cmake -DHELP2MAN=... -DPROGRAM=... -DNAME_LINE=... [-DSEE_ALSO=...]
#         -DLOCALES=DIR -DOUTPUT=FILE.1.gz -P manpage.cmake
# help2man writes its headings in the language of its locale; the Polish
# one is built into LOCALES beforehand (the polish-locale step of
# packaging/CMakeLists.txt), as a build machine need not have it.
foreach(var HELP2MAN PROGRAM NAME_LINE LOCALES OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manpage.cmake: ${var} is not set")
  endif()
endforeach()
get_filename_component(name ${PROGRAM} NAME_WE)
set(work ${OUTPUT}.work)
file(MAKE_DIRECTORY ${work})

# The sections help2man cannot read from the help text.
set(include "[NAZWA]\n${name} \\- ${NAME_LINE}\n")
if(SEE_ALSO)
  string(APPEND include "[ZOBACZ TAKŻE]\n.BR ${SEE_ALSO} (1)\n")
endif()
file(WRITE ${work}/${name}.h2m "${include}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LOCPATH=${LOCALES} LC_ALL=pl_PL.UTF-8
          ${HELP2MAN} --locale=pl_PL.UTF-8 --no-info
          --include=${work}/${name}.h2m --output=${work}/${name}.1 ${PROGRAM}
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}: ${errors}")
endif()
file(READ ${work}/${name}.1 page)
if(NOT page MATCHES "\n\\.SH NAZWA\n" OR NOT page MATCHES "\n\\.SH OPCJE\n")
  message(FATAL_ERROR "help2man wrote no Polish headings for ${PROGRAM}: is the Polish locale "
                      "built in ${LOCALES}?")
endif()

# gzip -n: no name or time in the header, so one commit gives one package.
execute_process(COMMAND gzip -9 -n -c ${work}/${name}.1 OUTPUT_FILE ${OUTPUT}.part
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${work}/${name}.1")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
