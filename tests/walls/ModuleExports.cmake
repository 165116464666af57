# Lists the dynamic symbols MODULE defines and fails unless ENTRY_POINT is
# the only one.
execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}: ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" symbol "${line}")
  list(APPEND names "${symbol}")
endforeach()
if(NOT names STREQUAL "${ENTRY_POINT}")
  list(JOIN names "\n  " shown)
  message(FATAL_ERROR "${MODULE} should export only ${ENTRY_POINT}; it defines:\n  ${shown}")
endif()
