#!/usr/bin/env bash
# The board's soak run at length: the soak test of board_tests (the framework's caller, register-file writer and
# trigger-interrupt threads issuing random operations on the strict emulated board, every invariant checked at
# each quiet point) with many more operations than the short run of the test command. It ends with the test's
# summary line: operations, trigger edges, triggered frame sequences, virtual hours and the seed (for any
# interval, and for intervals below twice the readout). A failure names its seed and quiet point;
# the same seed repeats each thread's operations (their interleaving is the machine's).
# Usage: bench/board_soak.sh [BUILD_DIR [OPERATIONS [SEED]]]   (defaults: build, 100000, a random seed)
# Data races: run it on a ThreadSanitizer build (-DHIRESCAM_SANITIZE=thread), e.g. bench/board_soak.sh build-tsan.
set -euo pipefail
build="${1:-build}"
operations="${2:-100000}"
seed="${3:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
tests="$build/tests/board/board_tests"
[[ -x "$tests" ]] || { echo "build $build first (target board_tests)" >&2; exit 2; }
echo "soak: $operations operations, seed $seed ($tests)"
HIRESCAM_SOAK_OPERATIONS="$operations" HIRESCAM_SOAK_SEED="$seed" \
  "$tests" --gtest_filter='*/tcSoakTest.*' --gtest_brief=1
