# One helper declares every library of the project, so that warnings,
# sanitizers and include visibility are applied the same way everywhere.
#
# Each library sees only the headers of the libraries it links: a folder's
# headers are reachable as "<folder>/Header.h" through an include root that
# belongs to its target alone, so an include across a missing dependency
# fails to compile instead of linking by accident.

set(JOTLET_INCLUDE_STAGE "${CMAKE_BINARY_DIR}/include-roots")

function(jotlet_apply_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(JOTLET_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# jotlet_add_library(NAME
#   [TYPE STATIC|SHARED|MODULE]
#   FOLDERS <the source folders the library owns, relative to the top>
#   SOURCES <files>
#   PUBLIC_DEPENDS <targets linked PUBLIC: a public header of NAME includes theirs>
#   DEPENDS <targets linked PRIVATE: only NAME's sources use them>)
#
# The library's headers are the .h files among its SOURCES; each is reachable
# as "<folder>/Header.h" through an include root of NAME's own, which holds
# those headers and nothing else. A sub-folder that belongs to another library
# (host/ui beside host/core, notes/cells inside notes) is not reachable through
# it, so an include across a missing dependency fails to compile.
#
# The project's own targets a library depends on are recorded, so that
# jotlet_check_arrows() can refuse a cycle or an arrow that breaks the layers.
function(jotlet_add_library name)
  cmake_parse_arguments(ARG "" "TYPE" "FOLDERS;SOURCES;PUBLIC_DEPENDS;DEPENDS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${name}: unknown arguments '${ARG_UNPARSED_ARGUMENTS}'")
  endif()
  if(NOT ARG_TYPE)
    set(ARG_TYPE STATIC)
  endif()
  add_library(${name} ${ARG_TYPE} ${ARG_SOURCES})
  set(owned "")
  foreach(folder IN LISTS ARG_FOLDERS)
    if(NOT IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${folder}")
      message(FATAL_ERROR "${name}: folder '${folder}' does not exist")
    endif()
    list(APPEND owned "${CMAKE_SOURCE_DIR}/${folder}")
  endforeach()
  _jotlet_stage_headers(${name} "${owned}" ${ARG_SOURCES})
  if(ARG_PUBLIC_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPENDS})
  endif()
  if(ARG_DEPENDS)
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  endif()
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC ON)
  if(ARG_TYPE STREQUAL "STATIC")
    # A static library's code ends up inside a module or program that exports
    # only what it declares itself (the add-in library: its entry point).
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
  jotlet_apply_warnings(${name})
  jotlet_record_arrows(${name} ${ARG_PUBLIC_DEPENDS} ${ARG_DEPENDS})
endfunction()

# Links each header among the sources into NAME's include root under its path
# from the top of the tree. A header outside the folders NAME owns is refused.
function(_jotlet_stage_headers name owned)
  set(root "${JOTLET_INCLUDE_STAGE}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")
  foreach(source IN LISTS ARGN)
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(inside FALSE)
    foreach(folder IN LISTS owned)
      string(FIND "${path}" "${folder}/" at)
      if(at EQUAL 0)
        set(inside TRUE)
      endif()
    endforeach()
    if(NOT inside)
      message(FATAL_ERROR "${name}: header '${source}' is outside the folders it owns")
    endif()
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${path}")
    get_filename_component(parent "${root}/${rel}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${path}" "${root}/${rel}" SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC "${root}")
endfunction()

# --- The arrows between rooms --------------------------------------------
#
# The top-level CMakeLists names the rooms bottom up (JOTLET_LAYERS): top
# folders, or folders inside one (host/core, host/render, host/ui). A target
# belongs to the longest room of the list that holds the folder it is
# declared in; it may depend on targets of its own room or of the rooms below
# it, and the dependencies of the project's own targets must not form a cycle.
# Rules a list cannot say (the add-in's rooms never reach the host's) are
# stated with jotlet_forbid_arrows().

# The room of a folder (relative to the top): the longest entry of `layers`
# that is the folder itself or one of its parents; "" when none is.
function(_jotlet_room_of folder layers out)
  set(best "")
  foreach(layer IN LISTS layers)
    string(LENGTH "${layer}" length)
    string(LENGTH "${best}" bestLength)
    if((folder STREQUAL layer OR folder MATCHES "^${layer}/") AND length GREATER bestLength)
      set(best "${layer}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# jotlet_record_arrows(NAME <dependencies>): remembers the folder NAME is
# declared in and the dependencies that are project targets (names starting
# jotlet_, or Jotlet).
function(jotlet_record_arrows name)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(own "")
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^(jotlet_|Jotlet$)")
      list(APPEND own ${dep})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES own)
  set_property(GLOBAL APPEND PROPERTY JOTLET_ARROW_TARGETS ${name})
  set_property(GLOBAL PROPERTY JOTLET_ARROW_FOLDER_${name} "${rel}")
  set_property(GLOBAL PROPERTY JOTLET_ARROW_DEPENDS_${name} "${own}")
endfunction()

# jotlet_forbid_arrows(FROM <rooms> TO <rooms>): no target of a FROM room may
# reach a target of a TO room, directly or through other targets.
function(jotlet_forbid_arrows)
  cmake_parse_arguments(ARG "" "" "FROM;TO" ${ARGN})
  list(JOIN ARG_FROM "," from)
  list(JOIN ARG_TO "," to)
  set_property(GLOBAL APPEND PROPERTY JOTLET_ARROW_FORBIDDEN "${from}|${to}")
endfunction()

# Depth-first walk for cycles; `path` is the chain of targets being visited.
# Leaves JOTLET_ARROW_REACH_<name>: every project target NAME reaches.
function(_jotlet_visit_arrows name path)
  get_property(done GLOBAL PROPERTY JOTLET_ARROW_DONE_${name})
  if(done)
    return()
  endif()
  if(name IN_LIST path)
    list(APPEND path ${name})
    list(JOIN path " -> " chain)
    message(FATAL_ERROR "Dependency cycle between the project's libraries: ${chain}")
  endif()
  list(APPEND path ${name})
  get_property(deps GLOBAL PROPERTY JOTLET_ARROW_DEPENDS_${name})
  set(reach ${deps})
  foreach(dep IN LISTS deps)
    _jotlet_visit_arrows(${dep} "${path}")
    get_property(below GLOBAL PROPERTY JOTLET_ARROW_REACH_${dep})
    list(APPEND reach ${below})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY JOTLET_ARROW_REACH_${name} "${reach}")
  set_property(GLOBAL PROPERTY JOTLET_ARROW_DONE_${name} TRUE)
endfunction()

function(_jotlet_pad text width out)
  string(LENGTH "${text}" length)
  if(length LESS width)
    math(EXPR missing "${width} - ${length}")
    string(REPEAT " " ${missing} fill)
    string(APPEND text "${fill}")
  else()
    string(APPEND text " ")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# jotlet_check_arrows(<rooms, bottom up> [GRAPH_UP_TO <room>]): fails the
# configure step on a dependency on an undeclared project target, an arrow
# pointing to a higher room, a forbidden arrow, or a cycle; writes the graph
# it checked (the rooms up to GRAPH_UP_TO, top down) to library-arrows.txt.
function(jotlet_check_arrows)
  cmake_parse_arguments(ARG "" "GRAPH_UP_TO" "" ${ARGN})
  set(layers ${ARG_UNPARSED_ARGUMENTS})
  get_property(targets GLOBAL PROPERTY JOTLET_ARROW_TARGETS)
  foreach(name IN LISTS targets)
    get_property(folder GLOBAL PROPERTY JOTLET_ARROW_FOLDER_${name})
    _jotlet_room_of("${folder}" "${layers}" layer)
    if(layer STREQUAL "")
      string(REGEX REPLACE "/.*" "" top "${folder}")
      message(FATAL_ERROR "${name} is declared in '${top}/', which is not in the layer list")
    endif()
    set_property(GLOBAL PROPERTY JOTLET_ARROW_LAYER_${name} "${layer}")
  endforeach()
  foreach(name IN LISTS targets)
    get_property(layer GLOBAL PROPERTY JOTLET_ARROW_LAYER_${name})
    list(FIND layers "${layer}" rank)
    get_property(deps GLOBAL PROPERTY JOTLET_ARROW_DEPENDS_${name})
    foreach(dep IN LISTS deps)
      if(NOT dep IN_LIST targets)
        message(FATAL_ERROR "${name} depends on ${dep}, which no jotlet_add_library declares")
      endif()
      get_property(depLayer GLOBAL PROPERTY JOTLET_ARROW_LAYER_${dep})
      list(FIND layers "${depLayer}" depRank)
      if(depRank GREATER rank)
        message(FATAL_ERROR "${name} (${layer}/) depends on ${dep} (${depLayer}/), a layer above it")
      endif()
    endforeach()
  endforeach()
  foreach(name IN LISTS targets)
    _jotlet_visit_arrows(${name} "")
  endforeach()
  get_property(rules GLOBAL PROPERTY JOTLET_ARROW_FORBIDDEN)
  foreach(rule IN LISTS rules)
    string(REPLACE "|" ";" sides "${rule}")
    list(GET sides 0 from)
    list(GET sides 1 to)
    string(REPLACE "," ";" from "${from}")
    string(REPLACE "," ";" to "${to}")
    foreach(name IN LISTS targets)
      get_property(layer GLOBAL PROPERTY JOTLET_ARROW_LAYER_${name})
      if(NOT layer IN_LIST from)
        continue()
      endif()
      get_property(reach GLOBAL PROPERTY JOTLET_ARROW_REACH_${name})
      foreach(dep IN LISTS reach)
        get_property(depLayer GLOBAL PROPERTY JOTLET_ARROW_LAYER_${dep})
        if(depLayer IN_LIST to)
          message(FATAL_ERROR "${name} (${layer}/) reaches ${dep} (${depLayer}/), which its room may not use")
        endif()
      endforeach()
    endforeach()
  endforeach()
  # The graph as checked, one target a line, the programs first.
  set(shown ${layers})
  if(ARG_GRAPH_UP_TO)
    list(FIND layers "${ARG_GRAPH_UP_TO}" last)
    math(EXPR count "${last} + 1")
    list(SUBLIST layers 0 ${count} shown)
  endif()
  list(REVERSE shown)
  set(graph "")
  foreach(layer IN LISTS shown)
    set(inLayer "")
    foreach(name IN LISTS targets)
      get_property(own GLOBAL PROPERTY JOTLET_ARROW_LAYER_${name})
      if(own STREQUAL layer)
        list(APPEND inLayer ${name})
      endif()
    endforeach()
    list(REVERSE inLayer)
    foreach(name IN LISTS inLayer)
      get_property(folder GLOBAL PROPERTY JOTLET_ARROW_FOLDER_${name})
      get_property(deps GLOBAL PROPERTY JOTLET_ARROW_DEPENDS_${name})
      list(JOIN deps " " depsShown)
      if(depsShown STREQUAL "")
        set(depsShown "(none of the project's)")
      endif()
      _jotlet_pad("${folder}/" 20 column1)
      _jotlet_pad("${name}" 20 column2)
      string(APPEND graph "${column1}${column2}-> ${depsShown}\n")
    endforeach()
  endforeach()
  file(WRITE "${CMAKE_BINARY_DIR}/library-arrows.txt" "${graph}")
endfunction()

# jotlet_add_subfolders(): adds every sub-folder of the current folder that
# has a CMakeLists.txt, in name order (one room's tests, benchmarks or fuzz
# targets each).
function(jotlet_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# jotlet_add_executable(NAME SOURCES <files> DEPENDS <targets>)
function(jotlet_add_executable name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  jotlet_apply_warnings(${name})
  jotlet_record_arrows(${name} ${ARG_DEPENDS})
endfunction()

# jotlet_add_test(NAME SOURCES <files> DEPENDS <targets>)
# Tests run headless and in parallel; each gtest case becomes one CTest test,
# labelled with NAME (ctest -L NAME runs one program's tests). The add-in's
# and the host's settings go to files of the test program's own in the build
# tree, never to the user's.
function(jotlet_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
  # Fixtures every room's tests share (one QApplication per test program, ...).
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/common")
  target_compile_definitions(${name} PRIVATE
    JOTLET_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    JOTLET_BUILD_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  jotlet_apply_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;JOTLET_SETTINGS_FILE=${CMAKE_BINARY_DIR}/tests/settings-$<TARGET_NAME:${name}>.ini;JOTLET_HOST_SETTINGS_FILE=${CMAKE_BINARY_DIR}/tests/host-settings-$<TARGET_NAME:${name}>.ini"
               TIMEOUT 300
               LABELS ${name})
endfunction()

# jotlet_add_benchmark(NAME SOURCES <files> DEPENDS <targets> [INCLUDES <folders>])
# Benchmarks are built with everything else but never run by ctest. INCLUDES
# names further folders whose files the benchmark includes (another room's
# generated inputs).
function(jotlet_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;INCLUDES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
  # The test fixtures (a copy of a test drawing opened in a host, ...).
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/common" ${ARG_INCLUDES})
  target_compile_definitions(${name} PRIVATE JOTLET_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    JOTLET_CORPUS="${CMAKE_SOURCE_DIR}/../shared/corpus")
  set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  jotlet_apply_warnings(${name})
endfunction()

# --- Fuzz targets ----------------------------------------------------------
#
# A fuzz target is a source file defining LLVMFuzzerTestOneInput (and, when
# it needs one, LLVMFuzzerInitialize). The fuzzer itself needs clang's
# libFuzzer and is built only with JOTLET_FUZZ; the same entry point is also
# linked into a plain replay program (fuzz/common/ReplayMain.cpp) in every
# build, and a test runs its seed files and kept fault inputs through it, so
# a target that no longer builds, or an input that crashes it again, fails
# the ordinary build and its tests.

# True when the libFuzzer programs are built.
if(JOTLET_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(JOTLET_LIBFUZZER TRUE)
else()
  set(JOTLET_LIBFUZZER FALSE)
endif()

# jotlet_fuzz_instrument(<libraries>): with the libFuzzer programs, the
# libraries a target tests report their coverage to the fuzzer.
function(jotlet_fuzz_instrument)
  if(JOTLET_LIBFUZZER)
    foreach(lib IN LISTS ARGN)
      target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
  endif()
endfunction()

# jotlet_add_fuzz_target(NAME SOURCES <files> DEPENDS <targets>
#   INPUTS <files or folders> [SUFFIX <name endings>] [SEEDS <kind>]
#   [REPLAY_SOURCES <files>] [DEFINITIONS <definitions>])
# Makes the libFuzzer program NAME (in fuzz/, with clang and JOTLET_FUZZ), and
# always the replay program NAME_replay and the test FuzzReplay.NAME (label
# fuzz-replay), which replays every file of INPUTS (folders are searched
# below; SUFFIX keeps only the files whose names end so). SEEDS names the
# kind of seeds REPLAY_SOURCES derive from each file (fuzz/common/Replay.h).
# Inputs may name files the build makes (generator expressions); the target
# jotlet_fuzz_replays builds every replay program (a folder adds the targets
# that make its inputs to it).
add_custom_target(jotlet_fuzz_replays)
function(jotlet_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;DEPENDS;INPUTS;SUFFIX;REPLAY_SOURCES;DEFINITIONS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_INPUTS)
    message(FATAL_ERROR "${name}: jotlet_add_fuzz_target needs SOURCES, DEPENDS and INPUTS only")
  endif()
  set(common "${CMAKE_SOURCE_DIR}/fuzz/common")
  set(programs "${CMAKE_BINARY_DIR}/fuzz")
  if(JOTLET_LIBFUZZER)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${programs}")
    jotlet_apply_warnings(${name})
  endif()

  set(replay ${name}_replay)
  add_executable(${replay} ${common}/ReplayMain.cpp ${common}/Replay.h ${ARG_SOURCES} ${ARG_REPLAY_SOURCES})
  target_link_libraries(${replay} PRIVATE ${ARG_DEPENDS})
  target_include_directories(${replay} PRIVATE ${common})
  target_compile_definitions(${replay} PRIVATE ${ARG_DEFINITIONS})
  set_target_properties(${replay} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${programs}")
  jotlet_apply_warnings(${replay})
  jotlet_record_arrows(${replay} ${ARG_DEPENDS})
  add_dependencies(jotlet_fuzz_replays ${replay})

  set(args "")
  foreach(suffix IN LISTS ARG_SUFFIX)
    list(APPEND args "--suffix=${suffix}")
  endforeach()
  if(ARG_SEEDS)
    list(APPEND args "--seeds=${ARG_SEEDS}")
  endif()
  # The files a target writes (a drawing to open) go to a folder of its own.
  set(work "${CMAKE_BINARY_DIR}/fuzz/replay-work/${name}")
  file(MAKE_DIRECTORY "${work}")
  add_test(NAME FuzzReplay.${name} COMMAND ${replay} ${args} ${ARG_INPUTS})
  set_tests_properties(FuzzReplay.${name} PROPERTIES
    LABELS fuzz-replay
    TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*=false;TMPDIR=${work}")
endfunction()
