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
