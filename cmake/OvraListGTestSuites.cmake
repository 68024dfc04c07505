# Run by CTest (not at configure time) for every GoogleTest program that ovra_add_test made:
# lists the program's test suites and writes them to a file the program's CTest include reads.
#
#   ovra_list_gtest_suites(EXECUTABLE <path> OUTPUT <file.cmake> WORKING_DIRECTORY <dir>
#                          TIMEOUT <s>)
#
# The file sets _ovra_suites (suite names as gtest prints them, "Prefix/Suite" for
# instantiated ones) and _ovra_counts (the number of tests in each, in the same order), or
# _ovra_list_error when the program could not list its tests.

function(ovra_list_gtest_suites)
  cmake_parse_arguments(A "" "EXECUTABLE;OUTPUT;WORKING_DIRECTORY;TIMEOUT" "" ${ARGN})
  execute_process(
    COMMAND "${A_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${A_WORKING_DIRECTORY}"
    TIMEOUT ${A_TIMEOUT}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(REPLACE "]==]" "] ==]" errors "${errors}")
    file(WRITE "${A_OUTPUT}" "set(_ovra_list_error [==[${result}: ${errors}]==])\n")
    return()
  endif()

  # Suite lines start in column 0 and end with '.' (a type parameter may follow as a comment);
  # test lines are indented. Brackets and ';' never occur in suite names.
  string(REPLACE ";" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites)
  set(counts)
  set(suite "")
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ")
      if(NOT suite STREQUAL "")
        math(EXPR count "${count} + 1")
      endif()
    elseif(line MATCHES "^([^ #]+)\\.( +#.*)?$")
      if(NOT suite STREQUAL "" AND count GREATER 0)
        list(APPEND suites "${suite}")
        list(APPEND counts ${count})
      endif()
      # A disabled suite is listed but never run.
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_")
        set(suite "")
      endif()
      set(count 0)
    endif()
  endforeach()
  if(NOT suite STREQUAL "" AND count GREATER 0)
    list(APPEND suites "${suite}")
    list(APPEND counts ${count})
  endif()
  file(WRITE "${A_OUTPUT}" "set(_ovra_suites [==[${suites}]==])\nset(_ovra_counts ${counts})\n")
endfunction()
