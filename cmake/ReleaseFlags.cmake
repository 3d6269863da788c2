# Release builds as Debian builds its packages: with debug information, which the packages split off into their
# debug-symbol package, and with the hardening flags (fortified C library calls, stack protector, read-only
# relocations bound at load time).
string(APPEND CMAKE_C_FLAGS_RELEASE " -g -D_FORTIFY_SOURCE=2 -fstack-protector-strong")
string(APPEND CMAKE_CXX_FLAGS_RELEASE " -g -D_FORTIFY_SOURCE=2 -fstack-protector-strong")
string(APPEND CMAKE_EXE_LINKER_FLAGS_RELEASE " -Wl,-z,relro,-z,now")
string(APPEND CMAKE_SHARED_LINKER_FLAGS_RELEASE " -Wl,-z,relro,-z,now")
