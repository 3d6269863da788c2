# Debian packages of the board software with CPack: `cpack` in a build directory writes hirescam_<version>_<arch>.deb.
# The packaged tree keeps the install layout (bin/, lib/, share/) under one prefix, so the programs' RUNPATH
# $ORIGIN/../lib finds the project's libraries there.

# The shipped data files: examples and documents.
add_subdirectory(${PROJECT_SOURCE_DIR}/examples ${PROJECT_BINARY_DIR}/examples)
add_subdirectory(${PROJECT_SOURCE_DIR}/docs ${PROJECT_BINARY_DIR}/docs)

# Debian's name of the architecture the binaries are built for: the cross tool chain's target, else this host's.
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE HIRESCAM_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
else()
  execute_process(COMMAND dpkg --print-architecture
                  OUTPUT_VARIABLE HIRESCAM_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hirescam)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "hirescam maintainers <maintainers@users.noreply.c-seed-4644ae93.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "board software of the high-resolution camera")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Board software of the high-resolution camera: seqforge (timing \
microcode tool), regbridge (SPI-to-bus bridge access), tempprobe (board temperature), the sensor-board plug-in \
libhirescam.so.0 and the platform libraries it is built against, with example board files. The host's package \
also holds camsim, which runs the plug-in on an emulated board.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/hirescam)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${HIRESCAM_DEB_ARCH})
# Depends from the libraries the binaries link (libc6, libgcc-s1, libstdc++6, libinih1, libgpiod2). dpkg-shlibdeps
# matches each library to the binaries' ELF class and machine, so a cross build resolves against the installed
# armhf multiarch packages. CPack runs it with --ignore-missing-info: a library whose package is not installed
# would drop out silently, which scripts/package.sh checks for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# One package of the chosen install components. The emulator component (camsim, libboardemu and their
# example and document) is a PC tool: the board package (armhf) leaves it out.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
get_cmake_property(CPACK_COMPONENTS_ALL COMPONENTS)
if(HIRESCAM_DEB_ARCH STREQUAL "armhf")
  list(REMOVE_ITEM CPACK_COMPONENTS_ALL emulator)
endif()

include(CPack)
