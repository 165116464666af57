# Fails unless every dynamic symbol LIBRARY defines is a name its own headers
# mark for export: a class or function of NAMESPACE (or a member, the vtable,
# type information or a thunk of one) that a header under HEADERS declares on
# a line with MACRO. A template instantiation of another namespace (std::,
# Qt's), the code of a static library linked in, or a name of NAMESPACE no
# header marks is refused, and so is a library that exports nothing.
#   cmake -DNM=nm -DLIBRARY=lib.so -DNAMESPACE=platform -DHEADERS=dir
#         -DMACRO=JOTLET_PLATFORM_API -P DeclaredExports.cmake
cmake_minimum_required(VERSION 3.20)
foreach(var NM LIBRARY NAMESPACE HEADERS MACRO)
  if(NOT ${var})
    message(FATAL_ERROR "DeclaredExports.cmake needs -D${var}=...")
  endif()
endforeach()

# The names the headers mark: `class MACRO Name`, or the function name on a
# declaration that starts with MACRO.
file(GLOB_RECURSE headers "${HEADERS}/*.h")
set(declared "")
foreach(header IN LISTS headers)
  file(STRINGS "${header}" marked REGEX "${MACRO}")
  foreach(line IN LISTS marked)
    if(line MATCHES "^[ \t]*#")
      continue()
    elseif(line MATCHES "(class|struct) ${MACRO} ([A-Za-z_][A-Za-z_0-9]*)")
      list(APPEND declared "${CMAKE_MATCH_2}")
    elseif(line MATCHES "${MACRO} .*[^A-Za-z_0-9]([A-Za-z_][A-Za-z_0-9]*)\\(")
      list(APPEND declared "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES declared)

execute_process(COMMAND "${NM}" -D --defined-only -C "${LIBRARY}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
list(LENGTH lines count)
if(count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports nothing")
endif()

set(refused "")
foreach(line IN LISTS lines)
  # "<address> <type> <demangled name>"
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" symbol "${line}")
  string(REGEX REPLACE "^(typeinfo name for|typeinfo for|vtable for|VTT for|construction vtable for|non-virtual thunk to|virtual thunk to|guard variable for) " "" owner "${symbol}")
  if(owner MATCHES "^${NAMESPACE}::([A-Za-z_][A-Za-z_0-9]*)" AND CMAKE_MATCH_1 IN_LIST declared)
    continue()
  endif()
  list(APPEND refused "${symbol}")
endforeach()
if(refused)
  list(LENGTH refused bad)
  list(JOIN refused "\n  " shown)
  message(FATAL_ERROR "${LIBRARY} exports ${bad} of its ${count} symbols that its headers do not "
                      "declare for export (${NAMESPACE}:: names marked ${MACRO}):\n  ${shown}")
endif()
message(STATUS "${LIBRARY}: ${count} symbols, each declared for export")
