# Runs run-dialogue.cmake as a teacher would and checks what it reports:
# its exit status, texts its report must and must not hold, its last line
# "N passed, M failed", and that it leaves nothing in the folder it was run
# from or in the temporary folder. A script, as CTest's
# PASS_REGULAR_EXPRESSION would ignore the exit status.
#
#   cmake -D WORK=<scratch folder> -D STATUS=0|failure [-D SHOWS=<texts>]
#         [-D HIDES=<texts>] [the runner's PROGRAM, LAUNCHER, CASE, CHOICES,
#         TIMEOUT, CRLF] -P check-kit.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/here ${WORK}/temporary)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK}/temporary -- ${CMAKE_COMMAND} "-DPROGRAM=${PROGRAM}"
          "-DLAUNCHER=${LAUNCHER}" "-DCASE=${CASE}" "-DCHOICES=${CHOICES}" "-DTIMEOUT=${TIMEOUT}" "-DCRLF=${CRLF}"
          -P ${CMAKE_CURRENT_LIST_DIR}/run-dialogue.cmake
  WORKING_DIRECTORY ${WORK}/here
  OUTPUT_VARIABLE report
  ERROR_VARIABLE report
  RESULT_VARIABLE status)
message("${report}")

set(faults "")
if(STATUS STREQUAL "0" AND NOT status STREQUAL "0")
  string(APPEND faults "exit status ${status}, not 0\n")
elseif(STATUS STREQUAL "failure" AND status STREQUAL "0")
  string(APPEND faults "exit status 0, though a case failed\n")
endif()
foreach(text IN LISTS SHOWS)
  string(FIND "${report}" "${text}" at)
  if(at EQUAL -1)
    string(APPEND faults "the report lacks: ${text}\n")
  endif()
endforeach()
foreach(text IN LISTS HIDES)
  string(FIND "${report}" "${text}" at)
  if(NOT at EQUAL -1)
    string(APPEND faults "the report holds: ${text}\n")
  endif()
endforeach()
string(STRIP "${report}" report)
if(NOT report MATCHES "(^|\n)([A-Za-z]+: )?([0-9]+) passed, ([0-9]+) failed$")
  string(APPEND faults "the last line is not \"N passed, M failed\"\n")
elseif(STATUS STREQUAL "0" AND NOT (CMAKE_MATCH_3 GREATER 0 AND CMAKE_MATCH_4 EQUAL 0))
  string(APPEND faults "the last line does not say that every case passed\n")
elseif(STATUS STREQUAL "failure" AND CMAKE_MATCH_4 EQUAL 0)
  string(APPEND faults "the last line says that no case failed\n")
endif()
foreach(folder IN ITEMS here temporary)
  file(GLOB left ${WORK}/${folder}/*)
  if(left)
    string(APPEND faults "left behind: ${left}\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
