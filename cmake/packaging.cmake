# Packages of what `cmake --install` puts in place: a .deb and a .tar.gz on
# Linux, a .zip for Windows, made in the build folder by the `packages`
# target (the `package` workflow preset) with tools/pack.sh, which
# tools/release.sh runs the same way. Every time stamp in them is the release
# time of the newest entry in CHANGELOG.md, which tools/pack.sh reads, as
# Debian takes it from its changelog (SOURCE_DATE_EPOCH, when set, wins).
# From the same Debian package versions, in an environment with no compiler
# flags of the builder's (as tools/release.sh makes it), the same sources
# pack to the same bytes.

set(package_contact "The matrix-search project")
set(package_summary "find every row and column where a value occurs in a table of numbers")
string(CONCAT package_description
       "An interactive console program with Romanian prompts. It asks for the\n"
       "number of rows and columns of a table of whole numbers, for every\n"
       "element and for one value, then names every row and column where the\n"
       "value occurs, or says that it occurs nowhere. It reads a terminal, a\n"
       "file or a pipe alike.")

# Names that carry the architecture: matrix-search_<version>_arm64.deb and
# matrix-search-<version>-linux-aarch64.tar.gz.
string(TOLOWER "${PROJECT_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" archive_name)
string(REPLACE "amd64" "x86_64" archive_name "${archive_name}")
# Debian's name for the target's architecture, not the packing machine's.
set(debian_architectures "x86_64=amd64" "aarch64=arm64" "armv7l=armhf" "arm=armhf" "i686=i386")
set(debian_architecture "")
foreach(pair IN LISTS debian_architectures)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 processor)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL processor)
    list(GET pair 1 debian_architecture)
  endif()
endforeach()

# CHANGELOG.md's newest release must be this version. tools/pack.sh makes
# the Debian package's changelog from it, and takes the release's time from it.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md releases
     REGEX "^## [^ ]+ \\([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]( [0-9][0-9]:[0-9][0-9])?\\)$")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set(newest "")
if(releases)
  list(GET releases 0 newest)
  string(REGEX REPLACE "^## ([^ ]+) .*" "\\1" newest "${newest}")
endif()
if(NOT newest STREQUAL PROJECT_VERSION)
  message(SEND_ERROR "CHANGELOG.md's newest release is \"${newest}\", not this version, ${PROJECT_VERSION}")
endif()

# Debian's control file, from which dpkg-gencontrol writes the package's own,
# with its Version from the changelog and its Installed-Size counted.
string(REPLACE "\n" "\n " long_description "${package_description}")
file(CONFIGURE OUTPUT debian/control CONTENT [[Source: @PROJECT_NAME@
Section: utils
Priority: optional
Maintainer: @package_contact@

Package: @PROJECT_NAME@
Architecture: any
Description: @package_summary@
 @long_description@
]] @ONLY)

# Debian's package alone carries lintian's overrides (their reasons are in
# cmake/lintian-overrides), and the changelog tools/pack.sh adds: they are no
# part of an install.
install(FILES cmake/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ${PROJECT_NAME} COMPONENT debian EXCLUDE_FROM_ALL)

# Directories packed with the same mode whatever the packer's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # For whoever unpacks the zip on Windows: a README of its own, the
  # changelog and the manual as text, with CR LF, and a starter that keeps
  # the console window open once the program has ended.
  configure_file(packaging/windows/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(packaging/windows/run-matrix-search.cmd run-matrix-search.cmd @ONLY NEWLINE_STYLE CRLF)
  file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog)
  string(REPLACE "\n" "\r\n" changelog "${changelog}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/CHANGELOG.txt "${changelog}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/CHANGELOG.txt
                ${CMAKE_CURRENT_BINARY_DIR}/run-matrix-search.cmd
          DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
  find_program(MATRIX_SEARCH_MANDOC mandoc)
  if(MATRIX_SEARCH_MANDOC)
    # mandoc marks bold and underline by overstriking, character then backspace.
    add_custom_command(
      OUTPUT matrix-search.txt
      COMMAND sh -c [["$1" -T ascii -O width=78 "$2" | sed -e 's/.\x08//g' -e 's/$/\r/' >matrix-search.txt]] sh
              ${MATRIX_SEARCH_MANDOC} ${PROJECT_SOURCE_DIR}/man/matrix-search.1
      DEPENDS man/matrix-search.1
      VERBATIM)
    add_custom_target(manual-text ALL DEPENDS matrix-search.txt)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/matrix-search.txt DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
  else()
    message(STATUS "Packaging: no mandoc, so the zip holds no manual as text")
  endif()
else()
  install(FILES README.md CHANGELOG.md DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
endif()

# A .deb for a static Linux program only: a dynamic one would need its
# libraries in Depends. Nothing for WebAssembly, whose page is its package.
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "wasm32")
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT matrix_search_static)
    set(debian_architecture "")
  endif()
  add_custom_target(
    packages
    COMMAND bash ${PROJECT_SOURCE_DIR}/tools/pack.sh ${PROJECT_BINARY_DIR} ${archive_name} ${debian_architecture}
    VERBATIM)
  add_dependencies(packages matrix-search matrix-search.1-gz)
  if(TARGET manual-text)
    add_dependencies(packages manual-text)
  endif()
endif()
