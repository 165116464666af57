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
#   FOLDERS <source folders, relative to the top, exposed as include paths>
#   SOURCES <files>
#   DEPENDS <targets linked PUBLIC: a public header of NAME includes theirs>
#   PRIVATE_DEPENDS <targets linked PRIVATE: only NAME's sources use them>)
#
# The project's own targets a library depends on are recorded, so that
# jotlet_check_arrows() can refuse a cycle or an arrow pointing up.
function(jotlet_add_library name)
  cmake_parse_arguments(ARG "" "TYPE" "FOLDERS;SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  if(NOT ARG_TYPE)
    set(ARG_TYPE STATIC)
  endif()
  add_library(${name} ${ARG_TYPE} ${ARG_SOURCES})
  set(root "${JOTLET_INCLUDE_STAGE}/${name}")
  foreach(folder IN LISTS ARG_FOLDERS)
    if(NOT IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${folder}")
      message(FATAL_ERROR "${name}: folder '${folder}' does not exist")
    endif()
    get_filename_component(parent "${root}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT EXISTS "${root}/${folder}")
      file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    endif()
  endforeach()
  if(ARG_FOLDERS)
    target_include_directories(${name} PUBLIC "${root}")
  endif()
  if(ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  endif()
  if(ARG_PRIVATE_DEPENDS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPENDS})
  endif()
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC ON)
  if(ARG_TYPE STREQUAL "STATIC")
    # A static library's code ends up inside a module or program that exports
    # only what it declares itself (the add-in library: its entry point).
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
  jotlet_apply_warnings(${name})
  jotlet_record_arrows(${name} ${ARG_DEPENDS} ${ARG_PRIVATE_DEPENDS})
endfunction()

# --- The arrows between rooms --------------------------------------------
#
# The top-level CMakeLists names the folders bottom up (JOTLET_LAYERS). A
# target belongs to the layer of the top folder it is declared in; it may
# depend on targets of its own layer or of the layers below it, and the
# dependencies of the project's own targets must not form a cycle.

# jotlet_record_arrows(NAME <dependencies>): remembers NAME's layer and the
# dependencies that are project targets (names starting jotlet_, or Jotlet).
function(jotlet_record_arrows name)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "/.*" "" layer "${rel}")
  set(own "")
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^(jotlet_|Jotlet$)")
      list(APPEND own ${dep})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY JOTLET_ARROW_TARGETS ${name})
  set_property(GLOBAL PROPERTY JOTLET_ARROW_LAYER_${name} "${layer}")
  set_property(GLOBAL PROPERTY JOTLET_ARROW_DEPENDS_${name} "${own}")
endfunction()

# Depth-first walk for cycles; `path` is the chain of targets being visited.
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
  foreach(dep IN LISTS deps)
    _jotlet_visit_arrows(${dep} "${path}")
  endforeach()
  set_property(GLOBAL PROPERTY JOTLET_ARROW_DONE_${name} TRUE)
endfunction()

# jotlet_check_arrows(<layers, bottom up>): fails the configure step on a
# dependency on an undeclared project target, an arrow pointing to a higher
# layer, or a cycle.
function(jotlet_check_arrows)
  set(layers ${ARGN})
  get_property(targets GLOBAL PROPERTY JOTLET_ARROW_TARGETS)
  foreach(name IN LISTS targets)
    get_property(layer GLOBAL PROPERTY JOTLET_ARROW_LAYER_${name})
    list(FIND layers "${layer}" rank)
    if(rank EQUAL -1)
      message(FATAL_ERROR "${name} is declared in '${layer}/', which is not in the layer list")
    endif()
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
  # The graph as checked, one library a line, for the README's drawing.
  set(graph "")
  foreach(layer IN LISTS layers)
    foreach(name IN LISTS targets)
      get_property(own GLOBAL PROPERTY JOTLET_ARROW_LAYER_${name})
      if(own STREQUAL layer)
        get_property(deps GLOBAL PROPERTY JOTLET_ARROW_DEPENDS_${name})
        list(JOIN deps " " shown)
        string(APPEND graph "${layer}/ ${name} -> ${shown}\n")
      endif()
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
endfunction()

# jotlet_add_test(NAME SOURCES <files> DEPENDS <targets>)
# Tests run headless and in parallel; each gtest case becomes one CTest test.
# The add-in's and the host's settings go to files of the test program's own
# in the build tree, never to the user's.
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
               TIMEOUT 300)
endfunction()

# jotlet_add_benchmark(NAME SOURCES <files> DEPENDS <targets>)
# Benchmarks are built with everything else but never run by ctest.
function(jotlet_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
  # The test fixtures (a copy of a test drawing opened in a host, ...).
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/common")
  target_compile_definitions(${name} PRIVATE JOTLET_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    JOTLET_CORPUS="${CMAKE_SOURCE_DIR}/../shared/corpus")
  set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  jotlet_apply_warnings(${name})
endfunction()
