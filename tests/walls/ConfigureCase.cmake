# Configures the fixture project with the case's definitions and checks the
# outcome: success when EXPECTED is empty, otherwise a failure whose output
# contains EXPECTED (a regular expression). With BUILD set, the project must
# configure, and it is then built: the build is what must pass or fail so.
file(REMOVE_RECURSE "${BINARY}")
set(args -S "${FIXTURE}" -B "${BINARY}" "-DJOTLET_HELPERS=${HELPERS}")
if(GENERATOR)
  list(APPEND args -G "${GENERATOR}")
endif()
if(DEFINITIONS)
  string(REPLACE "," ";" definitions "${DEFINITIONS}")
  foreach(definition IN LISTS definitions)
    list(APPEND args "-D${definition}")
  endforeach()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" ${args}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
set(step "configure step")
if(BUILD)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The fixture failed to configure:\n${out}")
  endif()
  set(step "build")
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
endif()
# CMake wraps long messages; compare on one line.
string(REGEX REPLACE "[ \n]+" " " flat "${out}")
if(EXPECTED STREQUAL "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "A well-walled project failed its ${step}:\n${out}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "The ${step} passed; expected it to fail with '${EXPECTED}'")
elseif(NOT flat MATCHES "${EXPECTED}")
  message(FATAL_ERROR "The ${step} failed, but not with '${EXPECTED}':\n${out}")
endif()
