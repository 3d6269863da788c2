#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every C++ source file: libraries, programs, tests, benchmarks
# and fuzz targets. Any finding fails the script. Build directory: build-tidy (configured; only the build stamp is
# built).
#   bash scripts/tidy.sh            every file
#   bash scripts/tidy.sh REGEX...   the files whose paths match a REGEX, e.g. seqforge/
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ROOT"
need clang++ clang
need run-clang-tidy clang-tidy

# clang-tidy needs the compile commands (clang's own, with every optional part on, each source on its own) and the
# one generated header, the plug-in's build stamp.
CC=clang CXX=clang++ configure build-tidy -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=ON \
  -DHIRESCAM_TEST_UNITY=OFF -DHIRESCAM_BENCH=ON -DHIRESCAM_FUZZ=ON >/dev/null
cmake --build build-tidy --target hirescam_build_stamp >/dev/null
run-clang-tidy -p build-tidy -j "$JOBS" -quiet "$@"
