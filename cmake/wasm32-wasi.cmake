# Builds matrix-search as a WebAssembly program for WASI with Debian's clang
# (clang, lld, wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32,
# libclang-rt-14-dev-wasm32); web/ then makes the page that runs it (binaryen).
# CMake 3.25 has no WASI platform: Generic, with wasm32 as the processor.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
