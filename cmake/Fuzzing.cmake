# Coverage-guided fuzzing with libFuzzer: instruments the whole project for tests/fuzz (clang only).
option(HIRESCAM_FUZZ "Build the libFuzzer targets in tests/fuzz (clang only)" OFF)
if(HIRESCAM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "HIRESCAM_FUZZ needs clang (libFuzzer); configure with CXX=clang++ CC=clang")
  endif()
  # Every library gets coverage and the sanitizers; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
