# What a case of the dialogue table is: a name with a NAME.in or a NAME.out in
# dialogues/ (a case with one side missing fails when it runs). Read by
# tests/CMakeLists.txt and web/CMakeLists.txt, which make a test of each, and
# by run-dialogue.cmake.
set(dialogue_table ${CMAKE_CURRENT_LIST_DIR}/dialogues)

# Sets `out` to the names of every case, sorted. At configure time a case
# added or removed configures again.
function(dialogue_cases out)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(watch CONFIGURE_DEPENDS)
  endif()
  file(GLOB sides ${watch} RELATIVE ${dialogue_table} ${dialogue_table}/*.in ${dialogue_table}/*.out)
  list(TRANSFORM sides REPLACE "\\.(in|out)$" "")
  list(REMOVE_DUPLICATES sides)
  list(SORT sides)
  set(${out} ${sides} PARENT_SCOPE)
endfunction()

# Sets `out` to the cases listed in dialogues/choices.txt, which show this
# program's own choices, and dialogue_choice_<NAME> to why each is one. A
# name that is no case is an error, so that a typo cannot hide a case.
function(dialogue_choices out)
  set(list_file ${dialogue_table}/choices.txt)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  endif()
  dialogue_cases(cases)
  file(STRINGS ${list_file} lines REGEX "^[^#]")
  set(names "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^ \t]+)[ \t]+(.+)$")
      message(FATAL_ERROR "${list_file}: \"${line}\" is not a case's name, then why it is a choice")
    endif()
    if(NOT CMAKE_MATCH_1 IN_LIST cases)
      message(FATAL_ERROR "${list_file}: ${CMAKE_MATCH_1} is no case in ${dialogue_table}")
    endif()
    list(APPEND names ${CMAKE_MATCH_1})
    set(dialogue_choice_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Adds a test PREFIX/NAME for every case: run-dialogue.cmake against PROGRAM,
# under LAUNCHER if given, with CR LF line breaks if CRLF, labelled `dialogue`
# and `required` or `choice`. valgrind, wine and emulators need far more than
# the script's own limit of a few seconds.
function(add_dialogue_tests prefix)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM;CRLF" "LAUNCHER")
  dialogue_cases(cases)
  if(NOT cases)
    message(SEND_ERROR "${dialogue_table} holds no case")
  endif()
  dialogue_choices(choices)
  foreach(name IN LISTS cases)
    add_test(NAME ${prefix}/${name}
             COMMAND ${CMAKE_COMMAND} -D PROGRAM=${arg_PROGRAM} -D CASE=${name} "-DCRLF=${arg_CRLF}"
                     "-DLAUNCHER=${arg_LAUNCHER}" -D TIMEOUT=100 -D OUTPUT=${CMAKE_CURRENT_BINARY_DIR}/dialogue-output
                     -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run-dialogue.cmake)
    set(kind required)
    if(name IN_LIST choices)
      set(kind choice)
    endif()
    set_tests_properties(${prefix}/${name} PROPERTIES LABELS "dialogue;${kind}" TIMEOUT 120)
  endforeach()
endfunction()
