# Every room sees all of src/ on its include path, so a test keeps the
# includes to the order of the rooms (cmake/check_layers.cmake), and tests on
# small source trees show that the check catches each way of breaking it.
if(NOT MORVANE_BUILD_TESTS OR CMAKE_CROSSCOMPILING)
  return()
endif()

set(layer_check "${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake")
add_test(NAME source_layers COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src
                                    -P ${layer_check})

set(layer_fixtures "${PROJECT_SOURCE_DIR}/tests/layer_check")
add_test(NAME source_layers_check_passes_a_clean_core
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${layer_fixtures}/clean/src -P ${layer_check})
# Each tree's one include (or file) that breaks the order, as the check must
# report it.
foreach(
  case IN
  ITEMS "platform_header|src/wad/walk.cpp includes \"platform/clock.h\""
        "relative_path|src/things/groups.h includes \"../ui/logic/fade_in.h\": code of the ui layer"
        "angle_brackets|src/random/source.cpp includes <cli/options.h>"
        "archive_library|src/udmf/textmap.cpp includes \"archive/libzip/zip_archive.h\": code of the archive/libzip layer"
        "system_header|src/wad/file.cpp includes <sys/stat.h>"
        "qt_header|src/things/names.cpp includes <QtCore/QString>"
        "upward_room|src/wad/walk.cpp includes \"pipeline/update.h\": code of src/pipeline"
        "side_room|src/archive/zip.cpp includes \"wad/walk.h\": code of src/wad"
        "no_room|src/tools/dump.cpp lies in no room"
        "mods_reads_no_file|src/mods/reader.cpp includes \"io/random_access_file.h\": code of src/io"
        "tables_below_readers|src/things/groups.h includes \"mods/reader.h\": code of src/mods")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 tree)
  list(GET case 1 report)
  string(REGEX REPLACE "([][.+*?()^$])" "\\\\\\1" report "${report}")
  add_test(NAME source_layers_check_refuses_${tree}
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${layer_fixtures}/${tree}/src -P ${layer_check})
  # Fails with the report, and with no other crossing reported.
  set_tests_properties(source_layers_check_refuses_${tree} PROPERTIES
                       PASS_REGULAR_EXPRESSION "^${report}[^\n]*\n[^\n]*CMake Error.*1 include")
endforeach()

# No function of src/ runs over 80 lines, as universal-ctags finds them; the
# check runs where it is installed (tools/install-deps installs it). Small
# trees show that it counts a function's lines and passes tables over.
find_program(MORVANE_CTAGS NAMES ctags-universal universal-ctags ctags)
if(MORVANE_CTAGS)
  execute_process(COMMAND "${MORVANE_CTAGS}" --version OUTPUT_VARIABLE ctags_version
                  ERROR_QUIET)
endif()
if(MORVANE_CTAGS AND ctags_version MATCHES "Universal Ctags")
  set(length_check "${PROJECT_SOURCE_DIR}/cmake/check_function_lengths.cmake")
  set(length_fixtures "${layer_fixtures}/function_lengths")
  add_test(NAME source_function_lengths
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src -DCTAGS=${MORVANE_CTAGS}
                   -P ${length_check})
  add_test(NAME source_function_lengths_check_passes_80_lines_and_a_long_table
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${length_fixtures}/short/src
                   -DCTAGS=${MORVANE_CTAGS} -P ${length_check})
  add_test(NAME source_function_lengths_check_refuses_81_lines
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${length_fixtures}/long/src
                   -DCTAGS=${MORVANE_CTAGS} -P ${length_check})
  # Fails naming the one long function, and not the one of 80 lines beside it.
  set_tests_properties(source_function_lengths_check_refuses_81_lines PROPERTIES
                       PASS_REGULAR_EXPRESSION
                       "^src/wad/walk\\.cpp:82: Walk runs 81 lines\n[^\n]*CMake Error.*1 function")
endif()
