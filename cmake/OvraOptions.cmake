# Build switches shared by every target.
option(OVRA_BUILD_TESTS "Build the test suites" ON)
option(OVRA_BUILD_UI "Build the Qt-based platform/ui, the kit and their tests" ON)
option(OVRA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(OVRA_FUZZ "Build libFuzzer targets (needs clang)" OFF)

if(DEFINED ENV{CI})
  set(_werror_default ON)
else()
  set(_werror_default OFF)
endif()
option(OVRA_WERROR "Treat warnings in project code as errors" ${_werror_default})

option(OVRA_PCH "Precompiled headers for the Qt-heavy targets" ON)

# The CI profile: line tables instead of full debug info (file and line in every backtrace
# and sanitizer report, no variables) and -O1, which compiles in far less time than -O2; the
# test programs' own code at -O0 (tests/CMakeLists.txt), since optimising and instrumenting
# their long test bodies costs most of their compile time and they run little of it.
# scripts/test switches it on; local builds keep their build type's flags.
option(OVRA_CI_PROFILE "Build with line tables only, -O1, and test code at -O0" OFF)
if(OVRA_CI_PROFILE)
  # Later options win: these follow the build type's -O2 -g on every command line.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-O1 -gline-tables-only)
  else()
    add_compile_options(-O1 -g1)
  endif()
endif()

# Unity builds: each target's sources compiled in batches of OVRA_UNITY_BATCH, so the headers
# every file includes (the standard library, Qt, JSON) are parsed and their inline code compiled
# once per batch instead of once per file. A cold build takes well under half the CPU time;
# scripts/test switches it on. File-local names must therefore be unique within a target.
option(OVRA_UNITY_BUILD "Compile each target's sources in batches" OFF)
set(OVRA_UNITY_BATCH 16 CACHE STRING "Sources per batch of a unity build")
if(OVRA_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${OVRA_UNITY_BATCH})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A batch includes .cpp files, so a class there holding a file-local type is taken for a
    # header's class that would break the one-definition rule; within one file it is not.
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endif()

# lld links in a fraction of the time of the default linker; most of a build's links are test
# programs, and on a small machine they are the build's tail.
option(OVRA_LLD "Link with lld when it is installed" ON)
find_program(OVRA_LLD_PROGRAM ld.lld)
if(OVRA_LLD AND OVRA_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Without these, ccache does not cache a compile that uses a precompiled header.
  set(_ccache ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_ccache})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_ccache})
endif()

if(OVRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# With OVRA_FUZZ, the project's libraries and the fuzzers carry coverage instrumentation
# (ovra_add_library, ovra_add_fuzzer), so the fuzzers see inside the code they feed; test
# programs do without it. Only the fuzzer executables link the libFuzzer driver.
set(OVRA_FUZZ_COVERAGE OFF)
if(OVRA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(OVRA_FUZZ_COVERAGE ON)
endif()

# Debug checks at the "main queue only" entry points (platform/foundation/MainQueueCheck.h):
# on in builds with the tests, off in release builds without them.
option(OVRA_MAIN_QUEUE_CHECKS "Abort when a main-queue-only entry point is called from another thread"
  ${OVRA_BUILD_TESTS})
if(OVRA_MAIN_QUEUE_CHECKS)
  add_compile_definitions(OVRA_MAIN_QUEUE_CHECKS=1)
endif()
