# Cross-builds matrix-search for 64-bit ARM Linux (Debian's arm64: Raspberry
# Pi 3 and later, most ARM boards) with g++-aarch64-linux-gnu; its tests run
# the program under qemu-user (Debian: qemu-user-static).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(MATRIX_SEARCH_QEMU NAMES qemu-aarch64-static qemu-aarch64 NO_CACHE)
if(MATRIX_SEARCH_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MATRIX_SEARCH_QEMU} -L /usr/aarch64-linux-gnu)
endif()
