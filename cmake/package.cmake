# Packages, made by CPack from the install rules (tools/package runs it):
#   Linux: morvane_VERSION_ARCH.deb, its dependencies from dpkg-shlibdeps;
#   Windows: morvane-VERSION-win32.zip, one folder with the programs.

set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VENDOR "The Morvane developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shuffle the monsters and items of Doom maps")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "morvane-${PROJECT_VERSION}-win32")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MORVANE_PACKAGE_MAINTAINER}")
  # Not "games": that section is for packages that hold a game in /usr/games.
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # dpkg-shlibdeps finds what the programs link; libzip, loaded at the first
  # archive, is named here (libzip.so.4 is Debian's libzip4).
  if(MORVANE_LIBZIP_ON_DEMAND)
    get_target_property(libzip_soname libzip::zip IMPORTED_SONAME_NONE)
    if(NOT libzip_soname)
      get_target_property(libzip_soname libzip::zip IMPORTED_SONAME)
    endif()
    string(REGEX REPLACE "^lib(.*)\\.so\\.([0-9]+)$" "lib\\1\\2" libzip_package "${libzip_soname}")
    list(APPEND package_depends "${libzip_package} (>= ${libzip_VERSION})")
  endif()
  # The faces the window's style names for its layout (Tahoma is not in
  # Debian): without them the captions come out in a wider face and are cut.
  if(TARGET morvane)
    list(APPEND package_depends fonts-dejavu-core fonts-dejavu-extra)
  endif()
  list(JOIN package_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  # CPack puts the summary above this as the synopsis.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Morvane shuffles the monsters and items placed in the maps of a Doom WAD
file. Every thing of a chosen category (monsters, armor and health,
ammunition, power-ups) gets a type drawn at random from a fixed list of like
types, in every map of the file, written back into the same file.
.
It comes as a desktop program with one window, morvane, and a command line,
morvane-cli, for scripted and repeatable runs.")
endif()

include(CPack)
