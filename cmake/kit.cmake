# The checking kit, matrix-search-check-<version>.py: the dialogue table of
# tests/dialogues/ and its runner in one Python file for teachers, made at
# build time by CMake alone, with or without the tests.
#
# Included by the top CMakeLists.txt, it adds the target `kit` and sets
# MATRIX_SEARCH_KIT; run as a script, it writes OUTPUT for VERSION.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../tests/dialogue-cases.cmake)
set(kit_template ${CMAKE_CURRENT_LIST_DIR}/../tests/matrix-search-check.py.in)

if(CMAKE_SCRIPT_MODE_FILE)
  dialogue_python(KIT_CASES)
  configure_file(${kit_template} ${OUTPUT} @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                                  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  return()
endif()

set(MATRIX_SEARCH_KIT ${PROJECT_BINARY_DIR}/matrix-search-check-${PROJECT_VERSION}.py)
dialogue_files(kit_sources)
add_custom_command(
  OUTPUT ${MATRIX_SEARCH_KIT}
  COMMAND ${CMAKE_COMMAND} -D VERSION=${PROJECT_VERSION} -D OUTPUT=${MATRIX_SEARCH_KIT} -P
          ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${CMAKE_CURRENT_LIST_FILE} ${kit_template} ${kit_sources}
  VERBATIM)
add_custom_target(kit ALL DEPENDS ${MATRIX_SEARCH_KIT})
