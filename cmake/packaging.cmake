# Packages of what `cmake --install` puts in place: `cpack -G DEB` and
# `cpack -G TGZ` in the build folder, or the `package` workflow preset. The
# same commit packs to the same bytes: every time stamp is the last commit's
# time (SOURCE_DATE_EPOCH, when set, wins).

set(CPACK_PACKAGE_NAME matrix-search)
set(CPACK_PACKAGE_VENDOR "The matrix-search project")
set(CPACK_PACKAGE_CONTACT "The matrix-search project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find every row and column where a value occurs in a table of numbers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "An interactive console program with Romanian prompts. It asks for the\n"
       "number of rows and columns of a table of whole numbers, for every\n"
       "element and for one value, then names every row and column where the\n"
       "value occurs, or says that it occurs nowhere. It reads a terminal, a\n"
       "file or a pipe alike.")
set(CPACK_STRIP_FILES ON)

# Names that carry the architecture: matrix-search_1.0.0_arm64.deb and
# matrix-search-1.0.0-linux-aarch64.tar.gz.
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
string(REPLACE "amd64" "x86_64" CPACK_SYSTEM_NAME "${CPACK_SYSTEM_NAME}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(CMAKE_CROSSCOMPILING)
  # dpkg names the machine that packs; a cross build names its target.
  set(debian_architectures "x86_64=amd64" "aarch64=arm64" "armv7l=armhf" "arm=armhf" "i686=i386")
  foreach(pair IN LISTS debian_architectures)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 processor)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL processor)
      list(GET pair 1 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    endif()
  endforeach()
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
if(NOT matrix_search_static)
  # A dynamic program depends on the libraries it links, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# The Debian package's changelog, made from CHANGELOG.md: each release line
# "## VERSION (YYYY-MM-DD)" and its "- " items, in Debian's format. Its newest
# release must be this version.
file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG.md text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
string(ASCII 1 semicolon)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
# Its trailers name the maintainer as "Name <address>"; the address stays
# empty until the contact gives one.
if(CPACK_PACKAGE_CONTACT MATCHES "<.*>")
  set(maintainer "${CPACK_PACKAGE_CONTACT}")
else()
  set(maintainer "${CPACK_PACKAGE_CONTACT} <>")
endif()
set(debian_changelog "")
set(trailer "")
set(newest "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    set(version ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_2})
    math(EXPR month "1${CMAKE_MATCH_3} - 100")
    math(EXPR day "1${CMAKE_MATCH_4} - 100")
    # The day of the week, by Sakamoto's method.
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    set(y ${year})
    if(month LESS 3)
      math(EXPR y "${y} - 1")
    endif()
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${weekday} weekday)
    list(GET months ${index} month_name)
    string(APPEND debian_changelog "${trailer}${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${maintainer}  ${weekday}, ${CMAKE_MATCH_4} ${month_name} ${year} 00:00:00 +0000\n\n")
    if(NOT newest)
      set(newest ${version})
    endif()
  elseif(trailer AND line MATCHES "^- (.*)")
    string(APPEND debian_changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(trailer AND line MATCHES "^  (.*)")
    string(APPEND debian_changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(APPEND debian_changelog "${trailer}")
string(REGEX REPLACE "\n\n$" "\n" debian_changelog "${debian_changelog}")
string(REPLACE "${semicolon}" ";" debian_changelog "${debian_changelog}")
if(NOT newest STREQUAL PROJECT_VERSION)
  message(SEND_ERROR "CHANGELOG.md's newest release is \"${newest}\", not this version, ${PROJECT_VERSION}")
endif()
file(CONFIGURE OUTPUT debian/changelog CONTENT "${debian_changelog}" @ONLY)

# Debian's package alone carries the changelog and lintian's overrides (their
# reasons are in cmake/lintian-overrides): they are no part of an install.
gzipped(${CMAKE_CURRENT_BINARY_DIR}/debian/changelog changelog)
install(FILES ${changelog_installed} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES cmake/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ${CPACK_PACKAGE_NAME} COMPONENT debian EXCLUDE_FROM_ALL)

find_package(Git QUIET)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack-options.cmake)
file(CONFIGURE OUTPUT cpack-options.cmake CONTENT [[
# Read by cpack for each package it makes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND EXISTS "@GIT_EXECUTABLE@")
  execute_process(COMMAND "@GIT_EXECUTABLE@" -C "@PROJECT_SOURCE_DIR@" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed EQUAL 0 AND epoch)
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
endif()
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "@PROJECT_BINARY_DIR@;@PROJECT_NAME@;Unspecified;/"
                                   "@PROJECT_BINARY_DIR@;@PROJECT_NAME@;debian;/")
endif()
]] @ONLY)

include(CPack)
