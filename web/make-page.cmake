# Makes the page: page.html with the style, the script and the program put
# in, the program gzipped (-9n: no name, no time) and in base64, and the
# Content-Security-Policy allowing that one script and that one style by
# their SHA-256. Nothing of the build's place, time or user goes in.
#
#   cmake -D WASM=<program.wasm> -D VERSION=<version> -D OUTPUT=<page.html> -P make-page.cmake
cmake_minimum_required(VERSION 3.25)

foreach(name IN ITEMS WASM VERSION OUTPUT)
  if(NOT ${name})
    message(FATAL_ERROR "usage: cmake -D WASM=<program.wasm> -D VERSION=<version> -D OUTPUT=<page.html> "
                        "-P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()

# Runs a pipeline of commands, which must all succeed; sets `out` to what the
# last one wrote.
function(pipe out)
  execute_process(${ARGN} OUTPUT_VARIABLE output RESULTS_VARIABLE results COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

pipe(program COMMAND gzip -9n -c ${WASM} COMMAND base64 -w0)

# A CSP source: the base64 of the text's SHA-256 (coreutils turns the hex
# digest to bytes, as CMake has no such conversion).
function(csp_hash text out)
  string(SHA256 digest "${text}")
  string(TOUPPER ${digest} digest)
  get_filename_component(scratch ${OUTPUT} DIRECTORY)
  file(WRITE ${scratch}/csp-digest.hex ${digest})
  pipe(hash COMMAND basenc --base16 -d ${scratch}/csp-digest.hex COMMAND base64 -w0)
  file(REMOVE ${scratch}/csp-digest.hex)
  set(${out} "sha256-${hash}" PARENT_SCOPE)
endfunction()

file(READ ${CMAKE_CURRENT_LIST_DIR}/page.html page)
file(READ ${CMAKE_CURRENT_LIST_DIR}/console.css style)
file(READ ${CMAKE_CURRENT_LIST_DIR}/console.js script)
csp_hash("${style}" style_hash)
csp_hash("${script}" script_hash)
foreach(pair IN ITEMS "@SCRIPT_HASH@;${script_hash}" "@STYLE_HASH@;${style_hash}" "@VERSION@;${VERSION}")
  list(GET pair 0 key)
  list(GET pair 1 value)
  string(REPLACE "${key}" "${value}" page "${page}")
endforeach()
# Last, so that nothing in them is taken for a key.
string(REPLACE "@PROGRAM@" "${program}" page "${page}")
string(REPLACE "@STYLE@" "${style}" page "${page}")
string(REPLACE "@SCRIPT@" "${script}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
