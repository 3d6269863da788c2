# Release builds as Debian builds its packages: with debug information, which the packages split off into their
# debug-symbol package, and with the hardening flags (fortified C library calls, stack protector, read-only
# relocations bound at load time). The build's own directories are mapped to fixed names in the debug information
# and in __FILE__, so that two builds of one commit in two places give the same binaries; the build directory's map
# comes last because it may lie inside the source tree and the last matching map wins.
set(HIRESCAM_PREFIX_MAPS "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
string(APPEND CMAKE_C_FLAGS_RELEASE " -g -D_FORTIFY_SOURCE=2 -fstack-protector-strong ${HIRESCAM_PREFIX_MAPS}")
string(APPEND CMAKE_CXX_FLAGS_RELEASE " -g -D_FORTIFY_SOURCE=2 -fstack-protector-strong ${HIRESCAM_PREFIX_MAPS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS_RELEASE " -Wl,-z,relro,-z,now")
string(APPEND CMAKE_SHARED_LINKER_FLAGS_RELEASE " -Wl,-z,relro,-z,now")
string(APPEND CMAKE_MODULE_LINKER_FLAGS_RELEASE " -Wl,-z,relro,-z,now")  # the Python modules
