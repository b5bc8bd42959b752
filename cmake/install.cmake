# What `cmake --install` puts where, and so what the packages hold.
#   Linux: the programs in bin, the desktop entry, the AppStream metainfo, the
#   PK3 MIME type, the icons, man pages, and the README in share/doc/morvane
#   (the Debian package adds its copyright and changelog from debian/).
#   Windows: one flat folder that runs from anywhere: the two programs,
#   README.txt and LICENSE.txt, both with CRLF line ends for Notepad.

include(GNUInstallDirs)

if(WIN32)
  install(TARGETS morvane-cli RUNTIME DESTINATION .)
  if(TARGET morvane)
    install(TARGETS morvane RUNTIME DESTINATION .)
  endif()
  set(text_dir "${PROJECT_BINARY_DIR}/windows-text")
  # README.txt is a plain text of its own, for Notepad.
  # It names the window's Russian captions: with a byte order mark, so that
  # every Notepad reads it as UTF-8.
  foreach(pair "packaging/windows/README.txt;README.txt;ON" "LICENSE;LICENSE.txt;OFF")
    list(GET pair 0 source)
    list(GET pair 1 target)
    list(GET pair 2 bom)
    add_custom_command(
      OUTPUT "${text_dir}/${target}"
      COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${source}
              -DOUTPUT=${text_dir}/${target} -DVERSION=${PROJECT_VERSION} -DBOM=${bom}
              -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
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
# The README's links and pictures lead into docs/: the pages go beside it.
file(GLOB doc_pages "${PROJECT_SOURCE_DIR}/docs/*.md" "${PROJECT_SOURCE_DIR}/docs/*.png")
install(FILES ${doc_pages} DESTINATION "${doc_dir}/docs")

# Manual pages, dated by SOURCE_DATE_EPOCH where it is set (dpkg-buildpackage
# sets it from debian/changelog), so that a build can be repeated. The
# synopsis, options and exit statuses of morvane-cli's page come from the
# table its parser and --help read; the package compresses the pages.
string(TIMESTAMP MORVANE_PAGE_DATE "%Y-%m-%d" UTC)
set(man_dir "${PROJECT_BINARY_DIR}/man")
add_custom_command(
  OUTPUT "${man_dir}/morvane-cli.1"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${man_dir}"
  COMMAND make_cli_page "${PROJECT_SOURCE_DIR}/packaging/morvane-cli.1.in"
          "${man_dir}/morvane-cli.1" "${PROJECT_VERSION}" "${MORVANE_PAGE_DATE}"
  DEPENDS make_cli_page "${PROJECT_SOURCE_DIR}/packaging/morvane-cli.1.in"
  COMMENT "Writing the manual page of morvane-cli")
add_custom_target(manual_pages ALL DEPENDS "${man_dir}/morvane-cli.1")
install(FILES "${man_dir}/morvane-cli.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

if(TARGET morvane)
  configure_file(packaging/morvane.1.in "${man_dir}/morvane.1" @ONLY)
  install(FILES "${man_dir}/morvane.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(TARGETS morvane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  # The window's id in software centres and desktop menus; it stays as it is
  # (docs/building.md says why this one).
  set(app_id org.example.morvane)
  install(FILES packaging/${app_id}.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES packaging/${app_id}.metainfo.xml DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
  # shared-mime-info knows WAD files but not PK3 archives, which the entry
  # opens too.
  install(FILES packaging/morvane-mime.xml DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages"
          RENAME morvane.xml)
  # Drawn by make_skin_images in src/ui, beside the skin's pictures.
  foreach(size 48 128 256)
    install(FILES "${PROJECT_BINARY_DIR}/src/ui/skin/morvane-${size}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME morvane.png)
  endforeach()
endif()
