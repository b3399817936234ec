# Packages of what `cmake --install` puts in place: a .deb and a .tar.gz on
# Linux, a .zip for Windows; `cpack` in the build folder, or the `package`
# workflow preset. Every time stamp in them is the release date of the newest
# entry in CHANGELOG.md, as Debian takes it from its changelog
# (SOURCE_DATE_EPOCH, when set, wins): the same sources pack to the same bytes
# with or without git.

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

# Names that carry the architecture: matrix-search_1.1.0_arm64.deb and
# matrix-search-1.1.0-linux-aarch64.tar.gz.
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
string(REPLACE "amd64" "x86_64" CPACK_SYSTEM_NAME "${CPACK_SYSTEM_NAME}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian's name for the target's architecture, not the packing machine's.
set(debian_architectures "x86_64=amd64" "aarch64=arm64" "armv7l=armhf" "arm=armhf" "i686=i386")
foreach(pair IN LISTS debian_architectures)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 processor)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL processor)
    list(GET pair 1 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  endif()
endforeach()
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
  if(line MATCHES "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])( ([0-9][0-9]):([0-9][0-9]))?\\)$")
    set(version ${CMAKE_MATCH_1})
    # A release's time of day, in UTC, where a day holds more than one.
    set(hour 00)
    set(minute 00)
    if(CMAKE_MATCH_5)
      set(hour ${CMAKE_MATCH_6})
      set(minute ${CMAKE_MATCH_7})
    endif()
    set(year ${CMAKE_MATCH_2})
    math(EXPR month "1${CMAKE_MATCH_3} - 100")
    math(EXPR day "1${CMAKE_MATCH_4} - 100")
    # Days since 1970-01-01 (CMake reads no dates): March-based years put
    # the leap day last.
    if(month LESS 3)
      math(EXPR days "(${year} - 1) * 365 + (${year} - 1) / 4 - (${year} - 1) / 100 + (${year} - 1) / 400")
      math(EXPR days "${days} + (153 * (${month} + 9) + 2) / 5 + ${day} - 719469")
    else()
      math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400")
      math(EXPR days "${days} + (153 * (${month} - 3) + 2) / 5 + ${day} - 719469")
    endif()
    math(EXPR weekday "(${days} + 4) % 7")
    math(EXPR index "${month} - 1")
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${weekday} weekday)
    list(GET months ${index} month_name)
    string(APPEND debian_changelog "${trailer}${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${maintainer}  ${weekday}, ${CMAKE_MATCH_4} ${month_name} ${year} ${hour}:${minute}:00 +0000\n\n")
    if(NOT newest)
      set(newest ${version})
      math(EXPR release_epoch "${days} * 86400 + (1${hour} - 100) * 3600 + (1${minute} - 100) * 60")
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

# The release packs the .deb itself with dpkg-deb (tools/release.sh), from
# this control file and what `cmake --install` puts in place.
string(REPLACE "\n" "\n " long_description "${CPACK_PACKAGE_DESCRIPTION}")
file(CONFIGURE OUTPUT debian/control CONTENT [[Package: @CPACK_PACKAGE_NAME@
Version: @PROJECT_VERSION@
Architecture: @CPACK_DEBIAN_PACKAGE_ARCHITECTURE@
Maintainer: @CPACK_PACKAGE_CONTACT@
Section: @CPACK_DEBIAN_PACKAGE_SECTION@
Priority: optional
Description: @CPACK_PACKAGE_DESCRIPTION_SUMMARY@
 @long_description@
]] @ONLY)

# Debian's package alone carries the changelog and lintian's overrides (their
# reasons are in cmake/lintian-overrides): they are no part of an install.
gzipped(${CMAKE_CURRENT_BINARY_DIR}/debian/changelog changelog)
install(FILES ${changelog_installed} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES cmake/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ${CPACK_PACKAGE_NAME} COMPONENT debian EXCLUDE_FROM_ALL)

# The .deb carries Debian's changelog and lintian's overrides; the archives
# carry the README and the changelog at their top.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()
# The release's time, for tools/release.sh and CI as for cpack.
file(CONFIGURE OUTPUT source-date-epoch CONTENT "@release_epoch@\n" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack-options.cmake)
file(CONFIGURE OUTPUT cpack-options.cmake CONTENT [[
# Read by cpack for each package it makes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} @release_epoch@)
endif()
if(CPACK_GENERATOR STREQUAL "DEB")
  set(component debian)
else()
  set(component archive)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "@PROJECT_BINARY_DIR@;@PROJECT_NAME@;Unspecified;/"
                                 "@PROJECT_BINARY_DIR@;@PROJECT_NAME@;${component};/")
]] @ONLY)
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

# CMake 4.3 and later pack the archives as owned by root whoever packs them.
if(POLICY CMP0206)
  cmake_policy(SET CMP0206 NEW)
endif()
include(CPack)
