# Runs cases of the dialogue table (dialogues/NAME.in and NAME.out) against a
# program: NAME.in on its standard input; its standard output must be NAME.out
# byte for byte, its standard error empty and its exit status 0.
#
#   cmake -D PROGRAM=<program> [-D CASE=<name>] [-D LAUNCHER=<command;args>]
#         [-D CRLF=ON] -P run-dialogue.cmake
#
# Without CASE, every case runs. LAUNCHER runs the program (an emulator such as
# wine or qemu, or valgrind). CRLF=ON expects every line break as CR LF, as a
# Windows program writes it. What the program wrote stays in dialogue-output/
# under the current folder.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/dialogue-cases.cmake)
set(table ${dialogue_table})
if(NOT PROGRAM)
  message(FATAL_ERROR "usage: cmake -D PROGRAM=<program> [-D CASE=<name>] [-D LAUNCHER=<command>] [-D CRLF=ON] "
                      "-P ${CMAKE_CURRENT_LIST_FILE}")
endif()
if(DEFINED CASE)
  set(cases ${CASE})
else()
  dialogue_cases(cases)
endif()
set(work ${CMAKE_CURRENT_BINARY_DIR}/dialogue-output)
file(MAKE_DIRECTORY ${work})

# Text made readable in a report: C escapes for the invisible bytes, and a
# line break after each \n.
function(visible path out)
  file(READ ${path} text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(ASCII 11 vt)
  string(ASCII 12 ff)
  foreach(pair "\r;\\r" "\t;\\t" "${vt};\\v" "${ff};\\f" "\n;\\n\n")
    list(GET pair 0 byte)
    list(GET pair 1 escape)
    string(REPLACE "${byte}" "${escape}" text "${text}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Sets `faults` to what is wrong with one case, empty when it passed.
function(run_case name)
  set(faults "")
  foreach(side IN ITEMS in out)
    if(NOT EXISTS ${table}/${name}.${side})
      set(faults "${table}/${name}.${side}: no such file; a case is a NAME.in and a NAME.out\n" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(written ${work}/${name}.out)
  execute_process(
    COMMAND ${LAUNCHER} ${PROGRAM}
    INPUT_FILE ${table}/${name}.in
    OUTPUT_FILE ${written}
    ERROR_FILE ${work}/${name}.err
    RESULT_VARIABLE status
    TIMEOUT 60)
  # Compared as hexadecimal, so that every byte counts, NUL included.
  file(READ ${table}/${name}.out expected HEX)
  file(READ ${written} actual HEX)
  if(CRLF)
    string(REGEX REPLACE "(..)" "\\1 " expected "${expected}")
    string(REPLACE "0a " "0d0a" expected "${expected}")
    string(REPLACE " " "" expected "${expected}")
  endif()
  if(NOT actual STREQUAL expected)
    visible(${table}/${name}.out want)
    visible(${written} got)
    string(APPEND faults "standard output differs (line breaks shown \\n, then broken there)"
           "${CRLF_NOTE}\n--- expected (${table}/${name}.out)\n${want}\n--- written\n${got}\n")
  endif()
  file(SIZE ${work}/${name}.err error_size)
  if(NOT error_size EQUAL 0)
    file(READ ${work}/${name}.err error)
    string(APPEND faults "standard error is not empty:\n${error}\n")
  endif()
  if(NOT status STREQUAL "0")
    string(APPEND faults "exit status ${status}, not 0\n")
  endif()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

if(CRLF)
  set(CRLF_NOTE ", every \\n expected as \\r\\n")
endif()
set(passed 0)
set(failed 0)
foreach(name IN LISTS cases)
  run_case(${name})
  if(faults)
    math(EXPR failed "${failed} + 1")
    message("${name}: FAILED\n${faults}")
  else()
    math(EXPR passed "${passed} + 1")
  endif()
endforeach()
list(LENGTH cases count)
if(count GREATER 1)
  message("dialogues: ${passed} passed, ${failed} failed")
endif()
if(failed GREATER 0 OR count EQUAL 0)
  message(FATAL_ERROR "${failed} of ${count} dialogue cases failed")
endif()
