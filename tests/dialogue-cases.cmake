# What a case of the dialogue table is: a name with a NAME.in or a NAME.out in
# dialogues/ (a case with one side missing fails when it runs). The one reader
# of the table: cmake/kit.cmake puts it into the checking kit, and
# tests/CMakeLists.txt and web/CMakeLists.txt make a test of each case.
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

# Sets `out` to the cases listed in dialogues/LIST.txt, and dialogue_LIST_<NAME>
# to why each is there: choices.txt, the cases that show this program's own
# choices; open-input.txt, those whose input stays open after its bytes. A name
# that is no case is an error, so that a typo cannot hide a case.
function(dialogue_list list out)
  set(list_file ${dialogue_table}/${list}.txt)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  endif()
  dialogue_cases(cases)
  file(STRINGS ${list_file} lines REGEX "^[^#]")
  set(names "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^ \t]+)[ \t]+(.+)$")
      message(FATAL_ERROR "${list_file}: \"${line}\" is not a case's name, then why it is listed")
    endif()
    if(NOT CMAKE_MATCH_1 IN_LIST cases)
      message(FATAL_ERROR "${list_file}: ${CMAKE_MATCH_1} is no case in ${dialogue_table}")
    endif()
    list(APPEND names ${CMAKE_MATCH_1})
    set(dialogue_${list}_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Every file the table is made of, for what is built from it.
function(dialogue_files out)
  file(GLOB files CONFIGURE_DEPENDS ${dialogue_table}/*.in ${dialogue_table}/*.out)
  set(${out} ${files} ${dialogue_table}/choices.txt ${dialogue_table}/open-input.txt ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      PARENT_SCOPE)
endfunction()

# Sets `out` to the table as Python: a tuple a case of its name, why it is a
# choice ("" when required), whether its input stays open, then its input and
# its output, each as hexadecimal, which holds any byte.
function(dialogue_python out)
  dialogue_cases(cases)
  if(NOT cases)
    message(FATAL_ERROR "${dialogue_table} holds no case")
  endif()
  dialogue_list(choices choices)
  dialogue_list(open-input open)
  set(python "")
  foreach(name IN LISTS cases)
    set(why "${dialogue_choices_${name}}")
    string(REPLACE "\\" "\\\\" why "${why}")
    string(REPLACE "\"" "\\\"" why "${why}")
    set(open_input False)
    if(name IN_LIST open)
      set(open_input True)
    endif()
    set(row "    (\"${name}\", \"${why}\", ${open_input}")
    foreach(side IN ITEMS in out)
      if(NOT EXISTS ${dialogue_table}/${name}.${side})
        message(FATAL_ERROR "${dialogue_table}/${name}.${side}: no such file; a case is a NAME.in and a NAME.out")
      endif()
      file(READ ${dialogue_table}/${name}.${side} bytes HEX)
      string(APPEND row ",\n     bytes.fromhex(\"${bytes}\")")
    endforeach()
    string(APPEND python "${row}),\n")
  endforeach()
  set(${out} "${python}" PARENT_SCOPE)
endfunction()

# A command line as Python's shlex.split reads it back: each word quoted
# where it holds more than letters, digits and a few safe marks.
function(dialogue_shell_words out)
  set(words "")
  foreach(word IN LISTS ARGN)
    if(NOT word MATCHES "^[A-Za-z0-9_./=:,+@%-]+$")
      string(REPLACE "'" "'\"'\"'" word "${word}")
      set(word "'${word}'")
    endif()
    list(APPEND words "${word}")
  endforeach()
  list(JOIN words " " words)
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# Adds a test PREFIX/NAME for every case: the checking kit (MATRIX_SEARCH_KIT,
# run by MATRIX_SEARCH_PYTHON) against PROGRAM, under LAUNCHER if given,
# expecting CR LF line breaks if CRLF; labelled `dialogue` and `required` or
# `choice`. valgrind, wine and emulators need far more than the kit's own
# limit of a few seconds.
function(add_dialogue_tests prefix)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM;CRLF" "LAUNCHER")
  dialogue_cases(cases)
  if(NOT cases)
    message(SEND_ERROR "${dialogue_table} holds no case")
  endif()
  dialogue_list(choices choices)
  set(options --timeout 100)
  if(arg_CRLF)
    list(APPEND options --crlf)
  else()
    list(APPEND options --lf)
  endif()
  if(arg_LAUNCHER)
    dialogue_shell_words(launcher ${arg_LAUNCHER})
    list(APPEND options --launcher "${launcher}")
  endif()
  foreach(name IN LISTS cases)
    add_test(NAME ${prefix}/${name} COMMAND ${MATRIX_SEARCH_PYTHON} ${MATRIX_SEARCH_KIT} --case ${name} ${options}
                                            ${arg_PROGRAM})
    set(kind required)
    if(name IN_LIST choices)
      set(kind choice)
    endif()
    set_tests_properties(${prefix}/${name} PROPERTIES LABELS "dialogue;${kind}" TIMEOUT 120)
  endforeach()
endfunction()
