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
# The extended description, wrapped as Debian's control files want it (lines under 80 columns).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Board software of the high-resolution camera: seqforge (timing microcode
tool), regbridge (SPI-to-bus bridge access), tempprobe (board temperature),
camrun (board operations from a script, on the board), the sensor-board
plug-in libhirescam.so.0 and the platform libraries it is built against, with
example board files. The host's package also holds camsim, which runs the
plug-in on an emulated board.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/hirescam)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${HIRESCAM_DEB_ARCH})
# Depends from the libraries the binaries link (libc6, libgcc-s1, libstdc++6, libinih1, libgpiod2). dpkg-shlibdeps
# matches each library to the binaries' ELF class and machine, so a cross build resolves against the installed
# armhf multiarch packages. CPack runs it with --ignore-missing-info: a library whose package is not installed
# would drop out silently, which scripts/package.sh checks for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Stripped programs and libraries; their debug information goes to hirescam-dbgsym_<version>_<arch>.ddeb as
# /usr/lib/debug/.build-id files. The cross build's binutils read the board's ELF files.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_OBJCOPY_EXECUTABLE ${CMAKE_OBJCOPY})
set(CPACK_READELF_EXECUTABLE ${CMAKE_READELF})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/RemoveComments.cmake)
# Both packages built again reproducibly, dated by the last commit of this source tree.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/FinishPackages.cmake)
set(CPACK_HIRESCAM_SOURCE_DIR ${PROJECT_SOURCE_DIR})

# What Debian wants of every package beside the /opt tree: copyright, changelog, the lintian override that gives
# the reason for /opt, and the login shells' PATH. Only packages carry them (component debian, left out of a plain
# `cmake --install`, which must not write to /etc or /usr).
set(HIRESCAM_BIN_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR})
set(HIRESCAM_PYTHON_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/lib/python3/dist-packages)
configure_file(${PROJECT_SOURCE_DIR}/packaging/hirescam.sh.in ${PROJECT_BINARY_DIR}/packaging/hirescam.sh @ONLY)
find_program(HIRESCAM_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                   COMMAND ${HIRESCAM_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog
                           > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION /usr/share/doc/${CPACK_PACKAGE_NAME} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION /usr/share/lintian/overrides
        RENAME ${CPACK_PACKAGE_NAME} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/packaging/hirescam.sh DESTINATION /etc/profile.d COMPONENT debian EXCLUDE_FROM_ALL)
# dpkg keeps an administrator's edits of files under /etc.
file(WRITE ${PROJECT_BINARY_DIR}/packaging/conffiles "/etc/profile.d/hirescam.sh\n")
# Python's bytecode caches in the package's tree are removed with it (packaging/prerm).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/conffiles ${PROJECT_SOURCE_DIR}/packaging/prerm)

# One package of the chosen install components. The emulator component (camsim, libboardemu and their
# example and document) is a PC tool: the board package (armhf) leaves it out. The development component (the
# libraries' unversioned .so links, for linking against them) has no use at run time and no headers beside it.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
get_cmake_property(CPACK_COMPONENTS_ALL COMPONENTS)
list(REMOVE_ITEM CPACK_COMPONENTS_ALL development)
if(HIRESCAM_DEB_ARCH STREQUAL "armhf")
  list(REMOVE_ITEM CPACK_COMPONENTS_ALL emulator)
endif()

include(CPack)
