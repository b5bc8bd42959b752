# What `cmake --install` puts where, and so what the packages hold.
#   Linux: the programs in bin, the desktop entry, the icons, man pages, and
#   the README, copyright and changelog in share/doc/morvane.
#   Windows: one flat folder that runs from anywhere: the two programs,
#   README.txt and LICENSE.txt, both with CRLF line ends for Notepad.

include(GNUInstallDirs)

set(MORVANE_PACKAGE_MAINTAINER "The Morvane developers <morvane@example.org>" CACHE STRING
    "Maintainer named in the Debian package and its changelog")

if(WIN32)
  install(TARGETS morvane-cli RUNTIME DESTINATION .)
  if(TARGET morvane)
    install(TARGETS morvane RUNTIME DESTINATION .)
  endif()
  set(text_dir "${PROJECT_BINARY_DIR}/windows-text")
  foreach(pair "README.md;README.txt" "LICENSE;LICENSE.txt")
    list(GET pair 0 source)
    list(GET pair 1 target)
    add_custom_command(
      OUTPUT "${text_dir}/${target}"
      COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${source}
              -DOUTPUT=${text_dir}/${target} -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
      DEPENDS "${PROJECT_SOURCE_DIR}/${source}" "${PROJECT_SOURCE_DIR}/cmake/crlf.cmake"
      COMMENT "Writing ${target} with CRLF line ends")
    list(APPEND windows_texts "${text_dir}/${target}")
  endforeach()
  add_custom_target(windows_texts ALL DEPENDS ${windows_texts})
  install(FILES ${windows_texts} DESTINATION .)
  return()
endif()

set(doc_dir "${CMAKE_INSTALL_DOCDIR}")
install(TARGETS morvane-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES README.md DESTINATION "${doc_dir}")

# Debian's machine-readable copyright file, holding LICENSE's terms (from
# "Permission" on; the copyright line has a field of its own).
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" license_text)
string(FIND "${license_text}" "Permission" terms_start)
if(terms_start LESS 0)
  message(FATAL_ERROR "LICENSE holds no MIT terms (no \"Permission\")")
endif()
string(SUBSTRING "${license_text}" ${terms_start} -1 license_text)
string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " MORVANE_LICENSE_TEXT "${license_text}")
configure_file(packaging/copyright.in "${PROJECT_BINARY_DIR}/packaging/copyright" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
install(FILES "${PROJECT_BINARY_DIR}/packaging/copyright" DESTINATION "${doc_dir}")

# Manual pages and the changelog, compressed as Debian wants them: gzip -9n.
# morvane-cli's page is written by help2man from its --help and --version;
# without help2man (or gzip) there are no pages, and the build still works.
find_program(MORVANE_HELP2MAN help2man)
find_program(MORVANE_GZIP gzip)
if(MORVANE_GZIP)
  string(TIMESTAMP MORVANE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(man_dir "${PROJECT_BINARY_DIR}/packaging")
  configure_file(packaging/changelog.in "${man_dir}/changelog.in" @ONLY)
  add_custom_command(
    OUTPUT "${man_dir}/changelog.gz"
    COMMAND ${CMAKE_COMMAND} -E copy "${man_dir}/changelog.in" "${man_dir}/changelog"
    COMMAND ${MORVANE_GZIP} -9nf "${man_dir}/changelog"
    DEPENDS "${man_dir}/changelog.in")
  set(compressed "${man_dir}/changelog.gz")
  install(FILES "${man_dir}/changelog.gz" DESTINATION "${doc_dir}")

  if(MORVANE_HELP2MAN)
    add_custom_command(
      OUTPUT "${man_dir}/morvane-cli.1.gz"
      COMMAND ${MORVANE_HELP2MAN} --no-info --section=1
              "--name=shuffle the monsters and items of Doom maps"
              "--output=${man_dir}/morvane-cli.1" $<TARGET_FILE:morvane-cli>
      COMMAND ${MORVANE_GZIP} -9nf "${man_dir}/morvane-cli.1"
      DEPENDS morvane-cli
      COMMENT "Writing the manual page of morvane-cli")
    list(APPEND compressed "${man_dir}/morvane-cli.1.gz")
    install(FILES "${man_dir}/morvane-cli.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  else()
    message(STATUS "help2man not found: no manual page for morvane-cli")
  endif()

  if(TARGET morvane)
    configure_file(packaging/morvane.1.in "${man_dir}/morvane.1.in" @ONLY)
    add_custom_command(
      OUTPUT "${man_dir}/morvane.1.gz"
      COMMAND ${CMAKE_COMMAND} -E copy "${man_dir}/morvane.1.in" "${man_dir}/morvane.1"
      COMMAND ${MORVANE_GZIP} -9nf "${man_dir}/morvane.1"
      DEPENDS "${man_dir}/morvane.1.in")
    list(APPEND compressed "${man_dir}/morvane.1.gz")
    install(FILES "${man_dir}/morvane.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  endif()
  add_custom_target(compressed_docs ALL DEPENDS ${compressed})
else()
  message(STATUS "gzip not found: no manual pages and no changelog")
endif()

if(TARGET morvane)
  install(TARGETS morvane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES src/ui/morvane.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  # Drawn by make_skin_images in src/ui, beside the skin's pictures.
  foreach(size 48 128 256)
    install(FILES "${PROJECT_BINARY_DIR}/src/ui/skin/morvane-${size}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME morvane.png)
  endforeach()
endif()
