# Run by ctest through the generated example-check-<config>.cmake, which sets
# CONVERT, EMULATOR, EXAMPLES and WORK.
set(folder "${WORK}/przykład zażółć")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${folder}")
file(COPY "${EXAMPLES}/FT01.F85" "${EXAMPLES}/pusty.mod" DESTINATION "${folder}")

function(convert expected_status)
  execute_process(COMMAND ${EMULATOR} "${CONVERT}" ${ARGN}
                  WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL expected_status)
    message(FATAL_ERROR "velunor-convert ${ARGN}: status ${status}, expected ${expected_status}\n"
                        "${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

convert(0 "przykład zażółć/FT01.F85")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                "${folder}/transit.mod" "${EXAMPLES}/expected/transit.mod"
                RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "transit.mod differs from examples/expected/transit.mod")
endif()
string(FIND "${out}" "przykład zażółć" named)
string(FIND "${out}" "próbki w module: 190;" counted)
if(named EQUAL -1 OR counted EQUAL -1)
  message(FATAL_ERROR "unexpected report: ${out}")
endif()

convert(1 "przykład zażółć/brak.F85")
string(FIND "${err}" "Cannot open file" failed)
if(failed EQUAL -1)
  message(FATAL_ERROR "no file error reported: ${err}")
endif()
convert(2 --nieznana)

# A link to the results file, or to its folder, names the results file: the
# converter must refuse to write over it, here and under Wine, where a link
# made by the system below is followed as the system follows it.
file(CREATE_LINK "${folder}/FT01.F85" "${WORK}/link.F85" SYMBOLIC)
file(CREATE_LINK "${folder}" "${WORK}/link-folder" SYMBOLIC)
file(READ "${folder}/FT01.F85" results_before)
convert(2 --output link.F85 "przykład zażółć/FT01.F85")
convert(2 --output link-folder/FT01.F85 "przykład zażółć/FT01.F85")
file(READ "${folder}/FT01.F85" results_after)
if(NOT results_before STREQUAL results_after)
  message(FATAL_ERROR "a link to the results file let the converter write over it")
endif()

# On Windows "/?" asks for help, as every Windows program takes it.
if(CONVERT MATCHES "\\.exe$")
  convert(0 "/?")
  string(FIND "${out}" "Użycie: velunor-convert" helped)
  if(NOT helped EQUAL 0)
    message(FATAL_ERROR "/? gave no help: ${out}${err}")
  endif()
endif()
