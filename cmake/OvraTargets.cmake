# Helpers that give every project target the same flags and layout.
#
#   ovra_add_library(NAME <target> [SHARED|STATIC] DIRS <folders...> LIBS <deps...>)
#     Sources: every *.cpp below the given folders (relative to the caller), so parallel
#     work on one target never edits the same list.
#   ovra_add_test(NAME <name> SOURCES <files...> LIBS <deps...> LABELS <labels...>
#                 [FIXTURES <fixtures...>] [ENVIRONMENT <VAR=value...>] [TIMEOUT <s>]
#                 [RESOURCE_LOCK <names...>] [SUITE_RESOURCE_LOCK <Suite=name...>])
#     Tests holding the same lock never run at the same time (shared service state, the real
#     web engine's processes); SUITE_RESOURCE_LOCK gives a lock to one suite's entry only.
#     Every test also gets OVRA_LOG_DIR and requires the log-audit fixture.
#     One GoogleTest executable; each of its test suites (fixtures) becomes one CTest test,
#     <name>:<Suite>, that runs the suite's cases in one process and carries the labels.
#     TIMEOUT bounds one test case (default 120 s); a suite's entry gets TIMEOUT plus 30 s for
#     every further case.

set(OVRA_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(OVRA_WERROR)
  list(APPEND OVRA_WARNINGS -Werror)
endif()

function(ovra_project_flags target)
  target_compile_options(${target} PRIVATE ${OVRA_WARNINGS})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
endfunction()

# Qt-heavy targets (platform/ui, platform/media, the kit, the ui tests) share one set of
# precompiled headers: the Qt headers most of their files include.
set(OVRA_QT_PCH <QGraphicsObject> <QGraphicsScene> <QGraphicsView> <QPainter> <QPainterPath>
  <QImage> <QColor> <QFont> <QString> <QPointer> <functional> <memory> <string> <vector>
  <optional>)
function(ovra_qt_pch target)
  if(OVRA_PCH)
    target_precompile_headers(${target} PRIVATE ${OVRA_QT_PCH} ${ARGN})
    # clang stamps the header's time into the PCH, which ccache would count as a change.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      target_compile_options(${target} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>)
    endif()
  endif()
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
  if(OVRA_FUZZ_COVERAGE)
    target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# The folder every test process appends its log lines to (platform/foundation Log).
set(OVRA_LOG_DIR ${CMAKE_BINARY_DIR}/run/logs)

# A list as one bracket argument, so a value that is itself a list keeps its ';' when the
# CTest include below hands it to set_tests_properties.
function(ovra_bracket_list out)
  string(REPLACE "]==]" "] ==]" value "${ARGN}")
  set(${out} "[==[${value}]==]" PARENT_SCOPE)
endfunction()

# One CTest test per GoogleTest suite of target. The suites are listed when CTest starts and
# the program is newer than the last listing (cmake/OvraListGTestSuites.cmake); a program that
# cannot list its tests becomes one failing test <target>:list instead of none, and one not
# built yet the failing test <target>_NOT_BUILT, both with the program's labels so that a run
# of one label still reports them. An optional fourth argument names the tests instead of the
# target (a second pass of the same program: <name>:<Suite>). OVRA_SUITE_CODE, when the caller
# sets it, is CTest code run for each suite after its properties (the suite in _ovra_suite, its
# test's name in _ovra_test).
function(ovra_gtest_suite_tests target timeout properties)
  set(name ${target})
  if(ARGC GREATER 3)
    set(name ${ARGV3})
  endif()
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(lister ${PROJECT_SOURCE_DIR}/cmake/OvraListGTestSuites.cmake)
  string(CONCAT content
    "set(_ovra_exe [==[$<TARGET_FILE:${target}>]==])\n"
    "set(_ovra_listing [==[${base}_suites.cmake]==])\n"
    "if(NOT EXISTS \"\${_ovra_exe}\")\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "  set_tests_properties(${name}_NOT_BUILT PROPERTIES ${properties})\n"
    "  return()\n"
    "endif()\n"
    "if(NOT EXISTS \"\${_ovra_listing}\" OR\n"
    "   NOT \"\${_ovra_listing}\" IS_NEWER_THAN \"\${_ovra_exe}\" OR\n"
    "   NOT \"\${_ovra_listing}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "  include([==[${lister}]==])\n"
    "  ovra_list_gtest_suites(EXECUTABLE \"\${_ovra_exe}\" OUTPUT \"\${_ovra_listing}\"\n"
    "    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] TIMEOUT 120)\n"
    "endif()\n"
    "unset(_ovra_list_error)\n"
    "set(_ovra_suites)\n"
    "set(_ovra_counts)\n"
    "include(\"\${_ovra_listing}\")\n"
    "if(DEFINED _ovra_list_error)\n"
    "  # Not kept: a program caught mid-relink by another build lists again on the next run.\n"
    "  file(REMOVE \"\${_ovra_listing}\")\n"
    "  add_test(${name}:list \"\${_ovra_exe}\" --gtest_list_tests)\n"
    "  set_tests_properties(${name}:list PROPERTIES ${properties} TIMEOUT 120)\n"
    "  return()\n"
    "endif()\n"
    "foreach(_ovra_suite _ovra_count IN ZIP_LISTS _ovra_suites _ovra_counts)\n"
    "  math(EXPR _ovra_timeout \"${timeout} + 30 * (\${_ovra_count} - 1)\")\n"
    "  add_test(${name}:\${_ovra_suite} \"\${_ovra_exe}\" --gtest_filter=\${_ovra_suite}.*)\n"
    "  set_tests_properties(${name}:\${_ovra_suite} PROPERTIES ${properties}\n"
    "    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] TIMEOUT \${_ovra_timeout})\n"
    "  set(_ovra_test ${name}:\${_ovra_suite})\n"
    "${OVRA_SUITE_CODE}"
    "endforeach()\n")
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

function(ovra_add_test)
  cmake_parse_arguments(A "" "NAME;TIMEOUT"
    "SOURCES;LIBS;LABELS;FIXTURES;ENVIRONMENT;RESOURCE_LOCK;SUITE_RESOURCE_LOCK" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  ovra_project_flags(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # Every test writes its log lines to the run's log folder, and the log audit (tests/audit)
  # checks them for secrets once all tests are done.
  list(APPEND A_FIXTURES log-audit)
  list(APPEND A_ENVIRONMENT OVRA_LOG_DIR=${OVRA_LOG_DIR})
  set(props)
  foreach(pair LABELS:A_LABELS FIXTURES_REQUIRED:A_FIXTURES RESOURCE_LOCK:A_RESOURCE_LOCK
          ENVIRONMENT:A_ENVIRONMENT)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 key)
    list(GET pair 1 var)
    if(${var})
      ovra_bracket_list(value ${${var}})
      string(APPEND props " ${key} ${value}")
    endif()
  endforeach()
  # A unity build parses a test program's headers once per batch, and a program has few
  # batches: its own precompiled header would cost more to build than it saves.
  if("ui" IN_LIST A_LABELS AND NOT OVRA_UNITY_BUILD)
    ovra_qt_pch(${A_NAME} <gtest/gtest.h>)
  endif()
  # A suite's own lock comes on top of the program's.
  set(OVRA_SUITE_CODE "")
  foreach(item IN LISTS A_SUITE_RESOURCE_LOCK)
    string(REPLACE "=" ";" pair "${item}")
    list(GET pair 0 suite)
    list(GET pair 1 lock)
    ovra_bracket_list(value ${A_RESOURCE_LOCK} ${lock})
    string(APPEND OVRA_SUITE_CODE
      "  if(_ovra_suite STREQUAL [==[${suite}]==])\n"
      "    set_tests_properties(\${_ovra_test} PROPERTIES RESOURCE_LOCK ${value})\n"
      "  endif()\n")
  endforeach()
  ovra_gtest_suite_tests(${A_NAME} ${A_TIMEOUT} "${props}")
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
#   ovra_add_fuzzer(NAME <target> SOURCES <files...> LIBS <deps...> [CORPUS <seed dir>]
#                   [SECONDS <s>] [MAX_LEN <bytes>])
#     With CORPUS, a fuzz-smoke test <target>.run fuzzes for SECONDS (default 20) from a
#     scratch copy of the seeds under ${CMAKE_BINARY_DIR}/fuzz/<target>/; a crash fails it
#     and leaves the crash file there. MAX_LEN (default 1 MiB + 1, just past the downstream
#     message cap) bounds one input.
function(ovra_add_fuzzer)
  cmake_parse_arguments(A "" "NAME;CORPUS;SECONDS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT OVRA_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  ovra_project_flags(${A_NAME})
  target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  if(NOT A_CORPUS)
    return()
  endif()
  if(NOT A_SECONDS)
    set(A_SECONDS 20)
  endif()
  if(NOT A_MAX_LEN)
    set(A_MAX_LEN 1048577)
  endif()
  add_test(NAME ${A_NAME}.run
    COMMAND ${PROJECT_SOURCE_DIR}/tests/fuzz/run-fuzzer $<TARGET_FILE:${A_NAME}> ${A_CORPUS}
            ${CMAKE_BINARY_DIR}/fuzz/${A_NAME} ${A_SECONDS} ${A_MAX_LEN})
  # Start-up and corpus loading on a loaded machine come on top of the fuzzing time.
  math(EXPR timeout "${A_SECONDS} + 120")
  set_tests_properties(${A_NAME}.run PROPERTIES LABELS fuzz-smoke TIMEOUT ${timeout})
endfunction()

# ovra_add_fuzz_target(NAME <area> REPLAY <test.cpp> FUZZER <entry.cpp> [SOURCES <shared...>]
#                      LIBS <deps...>)
#   The seeds in tests/fuzz/corpus/<area> feed two targets: <area>_corpus_replay, a fuzz-smoke
#   test in every build (the seed folder as OVRA_FUZZ_CORPUS_DIR), and <area>_fuzzer, the
#   libFuzzer target of fuzzing builds. MAX_LEN as in ovra_add_fuzzer.
function(ovra_add_fuzz_target)
  cmake_parse_arguments(A "" "NAME;REPLAY;FUZZER;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${A_NAME})
  ovra_add_test(NAME ${A_NAME}_corpus_replay SOURCES ${A_REPLAY} ${A_SOURCES} LIBS ${A_LIBS}
    LABELS fuzz-smoke)
  target_compile_definitions(${A_NAME}_corpus_replay PRIVATE OVRA_FUZZ_CORPUS_DIR="${corpus}")
  ovra_add_fuzzer(NAME ${A_NAME}_fuzzer SOURCES ${A_FUZZER} ${A_SOURCES} LIBS ${A_LIBS}
    CORPUS ${corpus} MAX_LEN ${A_MAX_LEN})
endfunction()

# ovra_tests_core: every executable outside tests/bench and examples/, i.e. what the unit,
# integration and fuzz-smoke suites run (the sanitizer build builds only this).
function(ovra_collect_executables dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    if(child MATCHES "^${PROJECT_SOURCE_DIR}/(tests/bench|examples)(/|$)")
      continue()
    endif()
    ovra_collect_executables(${child} sub)
    list(APPEND found ${sub})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(ovra_add_core_tests_target)
  ovra_collect_executables(${PROJECT_SOURCE_DIR} executables)
  add_custom_target(ovra_tests_core)
  if(executables)
    add_dependencies(ovra_tests_core ${executables})
  endif()
  # The terminal visitor is an example, and also what an integration test starts.
  if(TARGET cli-visitor)
    add_dependencies(ovra_tests_core cli-visitor)
  endif()
  # The desktop host's offscreen walk is an integration test too.
  if(TARGET host-app)
    add_dependencies(ovra_tests_core host-app)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL ovra_add_core_tests_target)
