# Compares the block of README.md under "### The build graph" (its first
# fenced block) with the graph the configure step wrote (GRAPH).
file(READ "${README}" readme)
string(FIND "${readme}" "### The build graph" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} has no section '### The build graph'")
endif()
string(SUBSTRING "${readme}" ${at} -1 section)
string(REGEX MATCH "```\n([^`]*)```" block "${section}")
if(NOT block)
  message(FATAL_ERROR "The build graph section of ${README} has no fenced block")
endif()
set(shown "${CMAKE_MATCH_1}")
file(READ "${GRAPH}" checked)
if(NOT shown STREQUAL checked)
  file(WRITE "${GRAPH}.readme" "${shown}")
  message(FATAL_ERROR "The README's build graph differs from the one the configure step checked; "
    "compare them: diff ${GRAPH}.readme ${GRAPH}")
endif()
