#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang and runs them: a short smoke run for CI or a long local run.
#   bash scripts/fuzz.sh smoke            every seed, then a fixed number of runs per target (build-fuzz)
#   bash scripts/fuzz.sh long SECONDS     each target for SECONDS, the corpus growing in build-fuzz-long
# Crash, leak and time-out inputs land in <build dir>/artifacts/<target>/. JOBS targets run at a time (by default one
# per core, scripts/common.sh); each target's output is shown whole once all have ended, and every target runs even
# after one failed.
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

# fuzz_one TARGET: the target's runs of this mode; libFuzzer runs on one core, so JOBS targets run side by side.
# It runs where errexit does not hold (the condition of an if), so each step returns its own failure.
fuzz_one() {
  local target="$1" program="$dir/tests/fuzz/fuzz_$1" artifacts="$dir/artifacts/$1/"
  [[ -x "$program" ]] || { echo "fuzz: no target $target ($program)" >&2; return 1; }
  mkdir -p "$artifacts" || return
  echo "================ fuzz_$target ($mode)"
  if [[ "$mode" == smoke ]]; then
    # The seeds alone are the regression inputs: each must still pass before any new input is tried.
    "$program" "${common[@]}" -artifact_prefix="$artifacts" -runs=0 "tests/fuzz/corpus/$target" || return
    # libFuzzer adds what it finds to its first directory: a fresh one here, so the seeds stay as committed.
    local found="$dir/smoke-corpus/$target"
    rm -rf "$found" && mkdir -p "$found" || return
    "$program" "${common[@]}" -artifact_prefix="$artifacts" -seed=1 -runs=2000 -max_total_time=60 \
      "$found" "tests/fuzz/corpus/$target"
  else
    local corpus="$dir/corpus/$target"
    mkdir -p "$corpus" || return
    # New inputs go to the build directory's corpus; the committed seeds are read, never written.
    "$program" "${common[@]}" -artifact_prefix="$artifacts" -max_total_time="$seconds" \
      "$corpus" "tests/fuzz/corpus/$target"
  fi
}

# Each target's output goes to its log (<build dir>/logs/) and is shown whole, in the targets' order, once all
# have ended.
logs="$dir/logs"
rm -rf "$logs" && mkdir -p "$logs"
for target in "${targets[@]}"; do
  while (( $(jobs -pr | wc -l) >= JOBS )); do wait -n || true; done
  (
    if fuzz_one "$target"; then target_status=0; else target_status=$?; fi
    echo "$target_status" > "$logs/$target.status"
  ) > "$logs/$target.log" 2>&1 &
done
wait
failed=() status=0
for target in "${targets[@]}"; do
  cat "$logs/$target.log"
  target_status="$(cat "$logs/$target.status" 2>/dev/null || echo 1)"
  if [[ "$target_status" != 0 ]]; then
    failed+=("$target")
    (( status != 0 )) || status="$target_status"
  fi
done
if (( status != 0 )); then
  echo "================ fuzz $mode: failed: ${failed[*]} (artifacts in $dir/artifacts/)" >&2
  exit "$status"
fi
echo "================ fuzz $mode: ${#targets[@]} targets passed"
