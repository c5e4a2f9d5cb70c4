# One static library per source folder, its sources found by glob so that adding a file to a folder
# needs no edit here. Headers are included by their path below src/, e.g. "engine/game_object.h".
# A module whose folder is missing is an error: a name in the module list is a promise that the folder
# is built, not a plan.
function(client_module name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endif()
  if(NOT IS_DIRECTORY ${ARG_DIR})
    message(FATAL_ERROR "client_module(${name}): the folder ${ARG_DIR} does not exist")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(sources)
    add_library(client_${name} STATIC ${sources})
    target_include_directories(client_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(client_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(client_${name} INTERFACE)
    target_include_directories(client_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(client_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One GoogleTest program per test folder, registered with CTest test by test. A missing folder is an
# error, as for the modules.
function(client_tests name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endif()
  if(NOT IS_DIRECTORY ${ARG_DIR})
    message(FATAL_ERROR "client_tests(${name}): the folder ${ARG_DIR} does not exist")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE
    CLIENT_SOURCE_DIR="${PROJECT_SOURCE_DIR}" CLIENT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()

# One Google Benchmark program per file in bench/.
function(client_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
