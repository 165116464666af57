# Configures the fixture project with the case's definitions and checks the
# outcome: success when EXPECTED is empty, otherwise a failure whose output
# contains EXPECTED (a regular expression).
file(REMOVE_RECURSE "${BINARY}")
set(args -S "${FIXTURE}" -B "${BINARY}" "-DJOTLET_HELPERS=${HELPERS}")
if(DEFINITIONS)
  string(REPLACE "," ";" definitions "${DEFINITIONS}")
  foreach(definition IN LISTS definitions)
    list(APPEND args "-D${definition}")
  endforeach()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" ${args}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
# CMake wraps long messages; compare on one line.
string(REGEX REPLACE "[ \n]+" " " flat "${out}")
if(EXPECTED STREQUAL "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "A well-layered project failed to configure:\n${out}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "The configure step passed; expected it to fail with '${EXPECTED}'")
elseif(NOT flat MATCHES "${EXPECTED}")
  message(FATAL_ERROR "The configure step failed, but not with '${EXPECTED}':\n${out}")
endif()
