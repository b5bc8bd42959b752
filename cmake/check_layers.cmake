# Fails when an include runs against the order of src/'s rooms. The core's
# rooms, floor by floor from the ground up, and what each may include
# besides itself:
#
#   floor 0
#   io         files as bytes: reads, writes, new files, the one error and
#              the one check that bytes lie inside their file
#   random     the random source and its marks
#   text       names and words as engines compare them
#   udmf       the text of a TEXTMAP
#   things     the game tables: the lists, the categories, the games'
#              thing tables, Doom's info tables              (text)
#   floor 1
#   mods       the mods' text readers: text in, facts out    (text, things)
#   container  a file as named entries, looked up by name    (io, text)
#   floor 2
#   rules      the playable rules and the thing changer      (random, text, things, mods)
#   run        one file's run: options, progress, the random
#              stream, the redefined set, the store          (io, random, text, things, mods)
#   inputs     a file's UMAPINFO, patches and includes, read
#              through its container                         (io, text, things, mods, container)
#   floor 3
#   wad        WAD files: the directory, the map index, the walk of one WAD's
#              maps        (io, random, text, udmf, things, mods, container, rules, run)
#   archive    ZIP archives: the directory engines read, the naming rules,
#              the archive as a container                    (io, text, container)
#   floor 4
#   pipeline   one file from open to commit: probe, inputs, map sources,
#              write, commit                                 (every room above)
#
# The edges (platform, archive/libzip, cli, ui) may include the core; the core
# includes none of them, nor headers of the operating system, Qt or libzip. A
# file belongs to the longest room or edge its path starts with, and a file
# in none of them fails too, so that a new folder takes its place in the order.
#   cmake -DSOURCE_DIR=src -P cmake/check_layers.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR \"${SOURCE_DIR}\" is not a folder")
endif()
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE)

set(rooms io random text udmf things mods container rules run inputs wad archive pipeline)
set(below_io "")
set(below_random "")
set(below_text "")
set(below_udmf "")
set(below_things text)
set(below_mods text things)
set(below_container io text)
set(below_rules random text things mods)
set(below_run io random text things mods)
set(below_inputs io text things mods container)
set(below_wad io random text udmf things mods container rules run)
set(below_archive io text container)
set(below_pipeline io random text udmf things mods container rules run inputs wad archive)
set(edges platform archive/libzip cli ui)
set(system_headers
    "^(Q[A-Za-z]*|Qt[A-Za-z]+/.*)$" "^zip\\.h$" "^(windows|winbase|winnt|winuser|io|direct)\\.h$"
    "^(unistd|fcntl|pthread|dirent|poll|signal|dlfcn)\\.h$" "^sys/")

# The room or edge that `relative`, a path inside src/, belongs to, or "".
function(room_of relative out)
  set(found "")
  foreach(room IN LISTS rooms edges)
    string(LENGTH "${room}" length)
    string(LENGTH "${found}" found_length)
    if(relative MATCHES "^${room}/" AND length GREATER found_length)
      set(found "${room}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(failures 0)
file(GLOB_RECURSE files "${SOURCE_DIR}/*")
list(FILTER files INCLUDE REGEX "\\.(h|hh|hpp|c|cc|cpp|cxx|inc|ipp)$")
foreach(file IN LISTS files)
  cmake_path(GET file PARENT_PATH dir)
  cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE shown)
  room_of("${shown}" from)
  if(from STREQUAL "")
    message("src/${shown} lies in no room of the order")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  if(NOT from IN_LIST rooms)
    continue()  # an edge: it may include anything
  endif()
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
      cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY "${SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE target)
    endif()
    cmake_path(IS_PREFIX SOURCE_DIR "${target}" NORMALIZE inside)
    set(reason "")
    if(inside)
      cmake_path(RELATIVE_PATH target BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE relative)
      room_of("${relative}" to)
      if(to IN_LIST edges)
        set(reason "code of the ${to} layer (src/${relative})")
      elseif(NOT to STREQUAL "" AND NOT to STREQUAL from AND NOT to IN_LIST below_${from})
        set(reason "code of src/${to}, which src/${from} stands below or beside (src/${relative})")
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

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) or file(s) break the order of src/'s rooms "
          "(cmake/check_layers.cmake lists it): the core includes only the rooms below it, "
          "never an edge (platform, archive/libzip, cli, ui) or a header of the system")
endif()
