# Helpers that give every project target the same flags and layout.
#
#   ovra_add_library(NAME <target> [SHARED|STATIC] DIRS <folders...> LIBS <deps...>)
#     Sources: every *.cpp below the given folders (relative to the caller), so parallel
#     work on one target never edits the same list.
#   ovra_add_test(NAME <name> SOURCES <files...> LIBS <deps...> LABELS <labels...>
#                 [FIXTURES <fixtures...>] [ENVIRONMENT <VAR=value...>] [TIMEOUT <s>]
#                 [RESOURCE_LOCK <names...>])
#     Tests holding the same lock never run at the same time (shared service state).
#     One GoogleTest executable; each test case becomes a CTest test carrying the labels.

set(OVRA_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(OVRA_WERROR)
  list(APPEND OVRA_WARNINGS -Werror)
endif()

function(ovra_project_flags target)
  target_compile_options(${target} PRIVATE ${OVRA_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

function(ovra_add_library)
  cmake_parse_arguments(A "SHARED;STATIC" "NAME" "DIRS;LIBS;PRIVATE_LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS A_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  set(kind STATIC)
  if(A_SHARED)
    set(kind SHARED)
  endif()
  if(NOT sources)
    # A library whose folders hold no code yet still builds and links.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_empty.cpp)
    file(WRITE ${stub} "namespace { [[maybe_unused]] int ovraEmptyLibrary = 0; }\n")
    list(APPEND sources ${stub})
  endif()
  add_library(${A_NAME} ${kind} ${sources})
  ovra_project_flags(${A_NAME})
  target_link_libraries(${A_NAME} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

include(GoogleTest)
function(ovra_add_test)
  cmake_parse_arguments(A "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;FIXTURES;ENVIRONMENT;RESOURCE_LOCK" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  ovra_project_flags(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set(props LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT})
  if(A_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${A_FIXTURES}")
  endif()
  if(A_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${A_RESOURCE_LOCK}")
  endif()
  if(A_ENVIRONMENT)
    # Escaped so that several VAR=value entries stay one property value.
    string(REPLACE ";" "\\;" env "${A_ENVIRONMENT}")
    list(APPEND props ENVIRONMENT "${env}")
  endif()
  gtest_discover_tests(${A_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# Adds every direct child folder of the caller that has a CMakeLists.txt.
function(ovra_add_child_dirs)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

function(ovra_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# A libFuzzer target, built only with OVRA_FUZZ and clang (the corpus replays run always).
#   ovra_add_fuzzer(NAME <target> SOURCES <files...> LIBS <deps...>)
function(ovra_add_fuzzer)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT OVRA_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  ovra_project_flags(${A_NAME})
  target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
endfunction()
