# Cross-builds matrix-search.exe for 64-bit Windows with MinGW-w64 (Debian:
# g++-mingw-w64-x86-64-posix); its tests run the .exe under wine (Debian:
# wine64, or wine, which puts `wine` on the PATH).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(MATRIX_SEARCH_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CACHE)
find_program(MATRIX_SEARCH_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_CACHE)
if(MATRIX_SEARCH_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MATRIX_SEARCH_WINE})
endif()
