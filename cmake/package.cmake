# The Windows zip, made by CPack from the install rules (tools/package zip
# runs it): morvane-VERSION-win32.zip, one folder with the programs and the
# texts. The Debian package is built from debian/ by dpkg-buildpackage, and
# the Windows installer by makensis from packaging/windows/morvane.nsi.
if(NOT WIN32)
  return()
endif()

set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VENDOR "The Morvane developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shuffle the monsters and items of Doom maps")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "morvane-${PROJECT_VERSION}-win32")
include(CPack)
