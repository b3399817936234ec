# Builds matrix-search for x86-64 Linux with Debian's g++ by its full name,
# x86_64-linux-gnu-g++, whatever c++ names on this machine (g++ or clang++,
# as the alternatives say): the release's x86-64 programs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-linux-gnu-g++)
set(CMAKE_C_COMPILER x86_64-linux-gnu-gcc)
