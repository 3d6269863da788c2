# CMake functions that the test directories of the board tools share.
include_guard(GLOBAL)

# The in-process test program <target> of a tool: <ARGN> sources against the tool's <library>, with the shared
# test support on the include path and every test registered with CTest on its own. The tool reaches its device
# through the shared seam, on the emulator's system that the tests install.
function(tool_test_program target library)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE ${library} boardemu GTest::gtest GTest::gtest_main)
  hirescam_gtest_program(${target})
endfunction()

# The built <program> itself with the arguments <ARGN> (under the cross-compiling emulator when there is one):
# a test that its output matches <expected_output> and one that it exits with a failure status.
function(tool_program_test program name expected_output)
  add_test(NAME ${program}.program.${name}.message COMMAND ${program} ${ARGN})
  set_tests_properties(${program}.program.${name}.message PROPERTIES PASS_REGULAR_EXPRESSION "${expected_output}")
  add_test(NAME ${program}.program.${name}.status COMMAND ${program} ${ARGN})
  set_tests_properties(${program}.program.${name}.status PROPERTIES WILL_FAIL TRUE)
endfunction()
