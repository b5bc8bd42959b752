# Fails if the program PROGRAM names a library matching LIBRARY among the
# shared libraries it needs at start (objdump's NEEDED entries):
#   cmake -DOBJDUMP=... -DPROGRAM=... -DLIBRARY=regex -P check_not_needed.cmake
execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "NEEDED[ \t]+[^\n]+" needed "${headers}")
if(NOT needed)
  message(FATAL_ERROR "${PROGRAM} names no shared library at all: not a program objdump reads")
endif()
foreach(entry IN LISTS needed)
  if(entry MATCHES "${LIBRARY}")
    message(FATAL_ERROR "${PROGRAM} loads ${entry} at start")
  endif()
endforeach()
message(STATUS "${PROGRAM} needs at start: ${needed}")
