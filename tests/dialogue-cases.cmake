# What a case of the dialogue table is: a name with a NAME.in or a NAME.out in
# dialogues/ (a case with one side missing fails when it runs). Read by
# tests/CMakeLists.txt, which makes a test of each, and by run-dialogue.cmake.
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
