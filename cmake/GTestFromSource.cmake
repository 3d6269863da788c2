# GoogleTest built from source, for a cross build whose target has no GTest package installed (Debian ships
# GoogleTest's sources in the googletest package, /usr/src/googletest). Provides the targets that
# find_package(GTest) would: GTest::gtest, GTest::gtest_main, GTest::gmock, GTest::gmock_main.
set(HIRESCAM_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built when the target has no GTest")
if(NOT EXISTS "${HIRESCAM_GTEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "No GoogleTest for ${CMAKE_SYSTEM_PROCESSOR} and no sources in ${HIRESCAM_GTEST_SOURCE_DIR}: "
                      "install Debian's googletest package (scripts/install-deps.sh)")
endif()
message(STATUS "GoogleTest: building ${HIRESCAM_GTEST_SOURCE_DIR} for ${CMAKE_SYSTEM_PROCESSOR}")

set(INSTALL_GTEST OFF)
set(BUILD_GMOCK ON)

# Our warning flags (cmake/Warnings.cmake) are directory options that a subdirectory inherits; GoogleTest is
# not our code, so it gets the other options (sanitizers) without them while it is added.
get_directory_property(_hirescam_options COMPILE_OPTIONS)
set(_gtest_options ${_hirescam_options})
list(FILTER _gtest_options EXCLUDE REGEX "^-W")
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_gtest_options}")
add_subdirectory(${HIRESCAM_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_hirescam_options}")
unset(_hirescam_options)
unset(_gtest_options)

# GoogleTest 1.11 and later define these aliases themselves; older sources do not.
foreach(_lib gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${_lib})
    add_library(GTest::${_lib} ALIAS ${_lib})
  endif()
endforeach()
