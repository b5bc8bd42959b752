# The version shown anywhere comes from project(VERSION): the command line's
# --version, the Qt program's application version, the Windows programs'
# version resources and both packages.

if(TARGET morvane AND NOT WIN32)
  target_compile_definitions(morvane PRIVATE MORVANE_VERSION="${PROJECT_VERSION}")
endif()

if(WIN32)
  # FILEVERSION needs four numbers.
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(MORVANE_RC_${part} "${PROJECT_VERSION_${part}}")
    if(MORVANE_RC_${part} STREQUAL "")
      set(MORVANE_RC_${part} 0)
    endif()
  endforeach()
  function(morvane_version_resource target description)
    set(MORVANE_RC_NAME "${target}")
    set(MORVANE_RC_DESCRIPTION "${description}")
    set(rc "${PROJECT_BINARY_DIR}/version/${target}-version.rc")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/version.rc.in" "${rc}" @ONLY)
    target_sources(${target} PRIVATE "${rc}")
  endfunction()
  morvane_version_resource(morvane-cli "Morvane command line: shuffles the things of Doom maps")
  if(TARGET morvane)
    morvane_version_resource(morvane "Morvane: shuffles the monsters and items of Doom maps")
  endif()
endif()
