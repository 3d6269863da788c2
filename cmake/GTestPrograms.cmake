# hirescam_gtest_program: registers a GoogleTest program with CTest, natively case by case, under the emulator whole.
include_guard(GLOBAL)

# A test program's sources compiled eight to a unit (a unity build): GoogleTest's and the project's headers are then
# parsed once per eight sources, which halves the tests' compile time (measured: the three largest programs, 16, 12
# and 16 sources, 146 processor seconds one by one, 103 four to a unit, 84 eight to a unit). The sources of one
# program therefore keep their file-local names apart. clang-tidy, which reads each source on its own, turns it off.
# No header is precompiled: with eight sources to a unit a precompiled GoogleTest header cost more than it saved
# (measured on the three largest programs: 216 processor seconds with it, 122 without), and GCC's precompiled header
# is no reproducible file, so an incremental build that kept an older one compiled other objects than a clean build.
option(HIRESCAM_TEST_UNITY "Compile each test program's sources eight to a unit" ON)

# Every program whose tests carry the label threads, so that a ThreadSanitizer build can build just those
# (cmake --build <dir> --target threaded_tests) before running ctest -L threads.
add_custom_target(threaded_tests)

# hirescam_gtest_program(TARGET [NO_PRETTY_VALUES] [WORKING_DIRECTORY DIR] [LABELS LABEL...]): natively each case is
# a test of its own, found when ctest runs. Under the cross-compiling emulator every process pays the emulator's
# start-up, which costs more than most cases, so the program is one test; GoogleTest's brief output then lists each
# failing case by name, with its failure.
function(hirescam_gtest_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_PRETTY_VALUES" "WORKING_DIRECTORY" "LABELS")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1 WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
    if(arg_LABELS)
      set_tests_properties(${target} PROPERTIES LABELS "${arg_LABELS}")
    endif()
  else()
    set(options)
    if(arg_NO_PRETTY_VALUES)
      list(APPEND options NO_PRETTY_VALUES)
    endif()
    if(arg_LABELS)
      list(APPEND options PROPERTIES LABELS "${arg_LABELS}")
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${arg_WORKING_DIRECTORY} ${options})
  endif()
  # The tests' own code needs no optimizer: natively a Release build compiles it at -O1, for a quarter to a third
  # less compile time (test sources measured: 10 and 14 s at -O3, 6 and 11 s at -O1), while the code it tests keeps
  # the Release flags. The cross build keeps them for the tests too, so the optimizer's warnings (array bounds, null
  # dereferences) still see the tests' code.
  if(NOT CMAKE_CROSSCOMPILING)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
  endif()
  if(HIRESCAM_TEST_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  if("threads" IN_LIST arg_LABELS)
    add_dependencies(threaded_tests ${target})
  endif()
endfunction()
