#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every C++ source file: libraries, programs, tests, benchmarks
# and fuzz targets. Any finding fails the script. Build directory: build-tidy (configured only, never built).
#   bash scripts/tidy.sh            every file
#   bash scripts/tidy.sh REGEX...   the files whose paths match a REGEX, e.g. seqforge/
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ROOT"

# clang-tidy needs only the compile commands (no header is generated, none precompiled); clang's own, with every
# optional part on.
CC=clang CXX=clang++ configure build-tidy -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=ON -DHIRESCAM_TEST_PCH=OFF \
  -DHIRESCAM_BENCH=ON -DHIRESCAM_FUZZ=ON >/dev/null
run-clang-tidy -p build-tidy -j "$JOBS" -quiet "$@"
