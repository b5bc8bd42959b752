# Checks of what the packages carry beside the programs: the releases named
# alike everywhere, the manual pages free of groff's warnings, the desktop
# entry and the AppStream metainfo valid. The tools come with the Debian
# build's test dependencies; where one is missing, its check is not made.
if(NOT MORVANE_BUILD_TESTS OR CMAKE_CROSSCOMPILING OR WIN32)
  return()
endif()

set(packaging_check "${PROJECT_SOURCE_DIR}/cmake/check_packaging.cmake")
add_test(NAME packaging_releases_agree
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
                 -P ${packaging_check})
# The same files against another version: the check must say so.
add_test(NAME packaging_releases_check_refuses_another_version
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=0.0.0-other
                 -P ${packaging_check})
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
set_tests_properties(packaging_releases_check_refuses_another_version PROPERTIES
                     PASS_REGULAR_EXPRESSION
                     "newest release is ${version_pattern}, and CMakeLists.txt says 0\\.0\\.0-other")

find_program(MORVANE_MAN man)
if(MORVANE_MAN)
  # As lintian reads them: every warning groff gives fails.
  foreach(page morvane-cli morvane)
    if(page STREQUAL morvane AND NOT TARGET morvane)
      continue()
    endif()
    add_test(NAME manual_page_${page}_reads_without_warnings
             COMMAND sh -c "out=$(LC_ALL=C.UTF-8 \"$1\" --warnings -E UTF-8 -l -Tutf8 -Z \"$2\" 2>&1 >/dev/null) || exit 1; [ -z \"$out\" ] || { printf '%s\\n' \"$out\"; exit 1; }"
                     check ${MORVANE_MAN} ${PROJECT_BINARY_DIR}/man/${page}.1)
  endforeach()
endif()

if(TARGET morvane)
  find_program(MORVANE_DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(MORVANE_DESKTOP_FILE_VALIDATE)
    add_test(NAME desktop_entry_validates
             COMMAND ${MORVANE_DESKTOP_FILE_VALIDATE}
                     ${PROJECT_SOURCE_DIR}/packaging/org.example.morvane.desktop)
    # It warns with a status of 0.
    set_tests_properties(desktop_entry_validates PROPERTIES FAIL_REGULAR_EXPRESSION ".")
  endif()
  find_program(MORVANE_APPSTREAMCLI appstreamcli)
  if(MORVANE_APPSTREAMCLI)
    add_test(NAME appstream_metainfo_validates
             COMMAND ${MORVANE_APPSTREAMCLI} validate --no-net
                     ${PROJECT_SOURCE_DIR}/packaging/org.example.morvane.metainfo.xml)
  endif()
endif()
