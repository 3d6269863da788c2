#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang and runs them: a short smoke run for CI or a long local run.
#   bash scripts/fuzz.sh smoke            every seed, then a fixed number of runs per target (build-fuzz)
#   bash scripts/fuzz.sh long SECONDS     each target for SECONDS, the corpus growing in build-fuzz-long
# Crash, leak and time-out inputs land in <build dir>/artifacts/<target>/.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ROOT"

usage() { echo "usage: $0 smoke | long SECONDS [TARGET...]" >&2; exit 2; }
need clang++ clang
mode="${1:-}"
case "$mode" in
  smoke) dir=build-fuzz; shift ;;
  long) [[ "${2:-}" =~ ^[0-9]+$ ]] || usage; seconds="$2"; dir=build-fuzz-long; shift 2 ;;
  *) usage ;;
esac

# Two runs side by side (one per core) share the build directory: the second waits for the first one's build.
mkdir -p "$dir"
exec {build_lock}>"$dir/.fuzz-build.lock"
flock "$build_lock"
CC=clang CXX=clang++ configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHIRESCAM_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build "$dir" -j"$JOBS" --target fuzz_targets
flock -u "$build_lock"

mapfile -t targets < <(cd tests/fuzz/corpus && ls)
(( $# == 0 )) || targets=("$@")
# Leaks count as failures; -close_fd_mask=3 keeps the code's own chatter out, libFuzzer's reports still show.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
common=(-timeout=10 -rss_limit_mb=2048 -max_len=8192 -close_fd_mask=3 -print_final_stats=1)

for target in "${targets[@]}"; do
  program="$dir/tests/fuzz/fuzz_$target"
  [[ -x "$program" ]] || { echo "fuzz: no target $target ($program)" >&2; exit 1; }
  artifacts="$dir/artifacts/$target/"
  mkdir -p "$artifacts"
  echo "================ fuzz_$target ($mode)"
  if [[ "$mode" == smoke ]]; then
    # The seeds alone are the regression inputs: each must still pass before any new input is tried.
    "$program" "${common[@]}" -artifact_prefix="$artifacts" -runs=0 "tests/fuzz/corpus/$target"
    # libFuzzer adds what it finds to its first directory: a fresh one here, so the seeds stay as committed.
    found="$dir/smoke-corpus/$target"
    rm -rf "$found" && mkdir -p "$found"
    "$program" "${common[@]}" -artifact_prefix="$artifacts" -seed=1 -runs=2000 -max_total_time=60 \
      "$found" "tests/fuzz/corpus/$target"
  else
    corpus="$dir/corpus/$target"
    mkdir -p "$corpus"
    # New inputs go to the build directory's corpus; the committed seeds are read, never written.
    "$program" "${common[@]}" -artifact_prefix="$artifacts" -max_total_time="$seconds" \
      "$corpus" "tests/fuzz/corpus/$target"
  fi
done
echo "================ fuzz $mode: ${#targets[@]} targets passed"
