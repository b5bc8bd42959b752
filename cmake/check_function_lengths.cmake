# Fails when a function of src/ runs over MAX_LINES lines (80 unless given),
# from its first line to its last, as universal-ctags finds them (kind f):
# a long function is a sign of a room's work not yet split into named steps.
# Tables are variables, not functions, and are not counted.
#   cmake -DSOURCE_DIR=src -DCTAGS=ctags -P cmake/check_function_lengths.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR \"${SOURCE_DIR}\" is not a folder")
endif()
if(NOT DEFINED MAX_LINES)
  set(MAX_LINES 80)
endif()
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE)

execute_process(
  COMMAND "${CTAGS}" -f - --languages=C++ --langmap=C++:+.h --kinds-C++=f --fields=+ne -R .
  WORKING_DIRECTORY "${SOURCE_DIR}"
  OUTPUT_VARIABLE tags
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CTAGS} failed (${status}): ${errors}")
endif()

set(failures 0)
set(functions 0)
# A line may hold semicolons, which would split it as a CMake list.
string(REPLACE ";" "," tags "${tags}")
string(REPLACE "\n" ";" lines "${tags}")
foreach(tag IN LISTS lines)
  # NAME<tab>FILE<tab>PATTERN;"<tab>f<tab>line:N ... end:M
  if(NOT tag MATCHES "^([^\t]+)\t([^\t]+)\t.*\tline:([0-9]+).*\tend:([0-9]+)")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(file "${CMAKE_MATCH_2}")
  set(first "${CMAKE_MATCH_3}")
  math(EXPR length "${CMAKE_MATCH_4} - ${first} + 1")
  math(EXPR functions "${functions} + 1")
  if(length GREATER MAX_LINES)
    string(REGEX REPLACE "^\\./" "" file "${file}")
    message("src/${file}:${first}: ${name} runs ${length} lines")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(functions EQUAL 0)
  message(FATAL_ERROR "${CTAGS} found no function in ${SOURCE_DIR}: is it universal-ctags?")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} function(s) of src/ run over ${MAX_LINES} lines: split them "
          "into named steps")
endif()
