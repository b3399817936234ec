# The checking kit, matrix-search-check-<version>.py: the modules of kit/,
# joined in their order into one file with the table, kit/dialogues.json,
# written into it, so that a teacher gets one file (as SQLite's amalgamation
# is made). Made at build time by CMake alone, with or without the tests.
#
# Included by the top CMakeLists.txt, it adds the target `kit`, sets
# MATRIX_SEARCH_KIT and defines add_dialogue_tests(); run as a script, it
# writes OUTPUT for VERSION.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
set(kit_folder ${CMAKE_CURRENT_LIST_DIR}/../kit)
set(kit_table ${kit_folder}/dialogues.json)
set(kit_catalogue ${kit_folder}/ro.po)
# The modules in their order: each imports only those before it.
set(kit_modules
    language
    table
    texts
    words
    running
    pipes
    terminal
    launchers
    building
    handins
    judging
    scheduling
    verdict
    reports
    report_terminal
    report_junit
    report_html
    report_csv
    report_graders
    report_feedback
    command)
set(kit_sources ${kit_folder}/__init__.py)
foreach(module IN LISTS kit_modules)
  list(APPEND kit_sources ${kit_folder}/${module}.py)
endforeach()

if(CMAKE_SCRIPT_MODE_FILE)
  # A module's imports stand at the start of its lines: the standard
  # library's are gathered at the top once, the kit's own left out, as every
  # name is the file's own.
  set(import_line "(^|\n)(import [^\n]+|from [A-Za-z_.]+ import [^\n]+)")
  set(imports "")
  set(body "")
  foreach(module IN LISTS kit_modules)
    file(READ ${kit_folder}/${module}.py text)
    string(REGEX MATCHALL "${import_line}" found "${text}")
    foreach(line IN LISTS found)
      string(STRIP "${line}" line)
      if(NOT line MATCHES "^from \\.")
        list(APPEND imports "${line}")
      endif()
    endforeach()
    string(REGEX REPLACE "${import_line}" "" text "${text}")
    # Where the imports stood, one blank line.
    string(REGEX REPLACE "\n\n\n\n+" "\n\n" text "${text}")
    string(APPEND body "\n\n# ---------------------------------------------------------------- kit/${module}.py\n\n"
           "${text}")
  endforeach()
  list(REMOVE_DUPLICATES imports)
  list(SORT imports)
  set(plain "")
  set(named "")
  foreach(line IN LISTS imports)
    if(line MATCHES "^import ")
      string(APPEND plain "${line}\n")
    else()
      string(APPEND named "${line}\n")
    endif()
  endforeach()
  file(READ ${kit_folder}/__init__.py about)
  file(READ ${kit_table} table)
  file(READ ${kit_catalogue} catalogue)
  set(kit "#!/usr/bin/env python3\n${about}\n${plain}${named}${body}")
  # The table held as a raw string: JSON escapes every quote inside its
  # strings, so no three quotes stand together, and it ends in a bracket, not
  # a backslash.
  # The catalogue held as a raw string too: a .po file's strings escape their
  # quotes, and it ends in a line break.
  string(FIND "${catalogue}" "\"\"\"" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "kit/ro.po holds three quotes together")
  endif()
  foreach(line IN ITEMS "VERSION = \"source\"\n" "TABLE = None\n" "CATALOGUE = None\n")
    string(FIND "${kit}" "${line}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "the kit's modules lack the line ${line}")
    endif()
  endforeach()
  string(REPLACE "VERSION = \"source\"\n" "VERSION = \"${VERSION}\"\n" kit "${kit}")
  string(REPLACE "TABLE = None\n" "TABLE = r\"\"\"\n${table}\"\"\"\n" kit "${kit}")
  string(REPLACE "CATALOGUE = None\n" "CATALOGUE = r\"\"\"\n${catalogue}\"\"\"\n" kit "${kit}")
  file(WRITE ${OUTPUT} "${kit}")
  file(CHMOD ${OUTPUT} FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                         WORLD_EXECUTE)
  return()
endif()

set(MATRIX_SEARCH_KIT ${PROJECT_BINARY_DIR}/matrix-search-check-${PROJECT_VERSION}.py)
add_custom_command(
  OUTPUT ${MATRIX_SEARCH_KIT}
  COMMAND ${CMAKE_COMMAND} -D VERSION=${PROJECT_VERSION} -D OUTPUT=${MATRIX_SEARCH_KIT} -P
          ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${CMAKE_CURRENT_LIST_FILE} ${kit_sources} ${kit_table} ${kit_catalogue}
  VERBATIM)
add_custom_target(kit ALL DEPENDS ${MATRIX_SEARCH_KIT})

# Adds a test PREFIX/NAME for every case the kit lists (its table, read by the
# kit in the source tree, so that a case added or removed configures again):
# the built kit, run by MATRIX_SEARCH_PYTHON, against PROGRAM, under LAUNCHER
# if given, expecting CR LF line breaks if CRLF, LF otherwise; labelled
# `dialogue` and its group. valgrind, wine and emulators need far more than
# the kit's own limit of a few seconds.
function(add_dialogue_tests prefix)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM;CRLF" "LAUNCHER")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kit_sources} ${kit_table})
  execute_process(COMMAND ${MATRIX_SEARCH_PYTHON} -B -m kit --list WORKING_DIRECTORY ${kit_folder}/..
                  OUTPUT_VARIABLE listed RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT listed)
    message(FATAL_ERROR "python3 -m kit --list failed (${status})")
  endif()
  string(REGEX MATCHALL "(^|\n)[^ \n]+ +[a-z]+" cases "${listed}")
  # No memory limit: sanitizers, valgrind, qemu and wine reserve more than a
  # student's program may use.
  set(options --timeout 100 --memory 0)
  if(arg_CRLF)
    list(APPEND options --crlf)
  else()
    list(APPEND options --lf)
  endif()
  if(arg_LAUNCHER)
    # Words quoted as Python's shlex.split reads them back.
    set(launcher "")
    foreach(word IN LISTS arg_LAUNCHER)
      if(NOT word MATCHES "^[A-Za-z0-9_./=:,+@%-]+$")
        string(REPLACE "'" "'\"'\"'" word "${word}")
        set(word "'${word}'")
      endif()
      list(APPEND launcher "${word}")
    endforeach()
    list(JOIN launcher " " launcher)
    list(APPEND options --launcher "${launcher}")
  endif()
  set(names "")
  foreach(case IN LISTS cases)
    string(STRIP "${case}" case)
    string(REGEX REPLACE " +" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 group)
    add_test(NAME ${prefix}/${name} COMMAND ${MATRIX_SEARCH_PYTHON} ${MATRIX_SEARCH_KIT} --case ${name} ${options}
                                            ${arg_PROGRAM})
    set_tests_properties(${prefix}/${name} PROPERTIES LABELS "dialogue;${group}" TIMEOUT 120)
    list(APPEND names ${name})
  endforeach()
  set(dialogue_names ${names} PARENT_SCOPE)
endfunction()
