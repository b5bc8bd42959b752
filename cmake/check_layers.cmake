# Fails when the core (wad, things, random, udmf) reaches code of the outer
# layers (platform, ui, cli, archive) or headers of the operating system, Qt
# or libzip. Of the archive layer, the core may see only the interface it
# reads archives through.
#   cmake -DSOURCE_DIR=src -P cmake/check_layers.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR \"${SOURCE_DIR}\" is not a folder")
endif()
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE)

set(core_layers wad things random udmf)
set(outer_layers platform ui cli archive)
set(allowed archive/archive.h archive/archive_signature.h)
set(system_headers
    "^(Q[A-Za-z]*|Qt[A-Za-z]+/.*)$" "^zip\\.h$" "^(windows|winbase|winnt|winuser|io|direct)\\.h$"
    "^(unistd|fcntl|pthread|dirent|poll|signal)\\.h$" "^sys/")

set(failures 0)
foreach(layer IN LISTS core_layers)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*")
  list(FILTER files INCLUDE REGEX "\\.(h|hh|hpp|c|cc|cpp|cxx|inc|ipp)$")
  foreach(file IN LISTS files)
    cmake_path(GET file PARENT_PATH dir)
    cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE shown)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(bracket "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      if(bracket STREQUAL "<")
        set(spelled "<${name}>")
      else()
        set(spelled "\"${name}\"")
      endif()
      # A quoted name is looked up beside the file first, then on the include
      # path, which is the source folder.
      set(target "")
      if(bracket STREQUAL "\"")
        cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE beside)
        if(EXISTS "${beside}")
          set(target "${beside}")
        endif()
      endif()
      if(target STREQUAL "")
        cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY "${SOURCE_DIR}" NORMALIZE
                   OUTPUT_VARIABLE target)
      endif()
      cmake_path(IS_PREFIX SOURCE_DIR "${target}" NORMALIZE inside)
      set(reason "")
      if(inside)
        cmake_path(RELATIVE_PATH target BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE relative)
        string(REGEX MATCH "^[^/]+" top "${relative}")
        if(top IN_LIST outer_layers AND NOT relative IN_LIST allowed)
          set(reason "code of the ${top} layer (src/${relative})")
        endif()
      endif()
      if(reason STREQUAL "" AND bracket STREQUAL "<")
        foreach(pattern IN LISTS system_headers)
          if(name MATCHES "${pattern}")
            set(reason "a header of the system or of a library")
          endif()
        endforeach()
      endif()
      if(NOT reason STREQUAL "")
        message("src/${shown} includes ${spelled}: ${reason}")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) cross the core's boundary; the core (src/wad, "
          "src/things, src/random, src/udmf) may include only itself, the standard library, "
          "archive/archive.h and archive/archive_signature.h")
endif()
