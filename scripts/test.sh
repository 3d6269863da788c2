#!/usr/bin/env bash
# Builds and runs every test: native (with the benchmarks), ASan+UBSan, TSan, armhf under qemu-arm and on Debian's
# armhf kernel under qemu-system-arm (scripts/kernel-bench.sh), and the install.
# Any failing step fails the script. Build directories: build, build-asan, build-tsan, build-armhf.
# Then the Debian packages (scripts/package.sh) from the Release builds build and build-armhf.
#   test.sh          everything
#   test.sh native   only the native build with its tests (step 1): the quick check while developing
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ROOT"
case "${1:-all}" in
  all | native) scope="${1:-all}" ;;
  *) echo "usage: test.sh [all|native]" >&2; exit 2 ;;
esac

# cpu_seconds: the processor time (user and system) of every finished child of this script so far, from the
# kernel's account of this shell (fields 16 and 17 of /proc/PID/stat, in clock ticks).
clock_ticks="$(getconf CLK_TCK)"
cpu_seconds() {
  local stat
  stat="$(</proc/$$/stat)"
  read -r -a stat <<<"${stat##*) }"   # after the command name, which may hold spaces: field 3 is stat[0]
  echo $(((stat[13] + stat[14]) / clock_ticks))
}

# step NAME: announces a step and reports the wall and processor time the previous one took (the processor time
# is what to compare on a shared machine).
step_name="" step_start=$SECONDS step_cpu=0 timings=()
step() {
  local cpu
  cpu="$(cpu_seconds)"
  if [[ -n "$step_name" ]]; then
    timings+=("$(printf '%5d s wall %6d s cpu  %s' $((SECONDS - step_start)) $((cpu - step_cpu)) "$step_name")")
  fi
  step_name="$1" step_start=$SECONDS step_cpu="$cpu"
  if [[ -n "$step_name" ]]; then printf '\n================ %s\n' "$step_name"; fi
}
prefix=""
trap 'status=$?; [[ -z "$prefix" ]] || rm -rf "$prefix"; (( status == 0 )) || echo "================ FAILED ($status): $step_name" >&2' EXIT

step "dependencies"
bash scripts/install-deps.sh
need git git   # the format step lists the sources with git; install-deps leaves it to the clone

step "0/7 source format (.clang-format, scripts/format.sh): every C++ file as clang-format writes it, its own header first"
bash scripts/format.sh --check

step "1/7 native build (Release with debug information, warnings as errors, benchmarks) and tests"
# Release, as the benchmarks and the host package need it: one native build serves them, the tests and the install.
# The options are given every time, so a build directory configured otherwise (the demo's) is switched over.
configure build -DCMAKE_BUILD_TYPE=Release -DHIRESCAM_WERROR=ON -DBUILD_TESTING=ON -DHIRESCAM_BENCH=ON
cmake --build build -j"$JOBS"
# The board diagram drawn again from the code's constants (the tests check that it is current).
scripts/board-diagram.py docs/images/board.svg
ctest --test-dir build --output-on-failure --no-tests=error --timeout 300 -j"$JOBS" --label-exclude bench   # run in step 4
if [[ "$scope" == native ]]; then
  step ""
  exit 0
fi

step "1b/7 bring-up timing diagram (docs/images/bringup.png) drawn again from camsim's trace"
scripts/bringup-diagram.py build docs/images/bringup.png

step "2/7 AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DHIRESCAM_WERROR=ON -DHIRESCAM_SANITIZE=address,undefined
cmake --build build-asan -j"$JOBS"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --timeout 300 -j"$JOBS"

step "2b/7 ThreadSanitizer build and the threaded tests (label threads)"
configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DHIRESCAM_WERROR=ON -DHIRESCAM_SANITIZE=thread
cmake --build build-tsan -j"$JOBS" --target threaded_tests   # only the programs those tests run
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure --timeout 300 -j"$JOBS" -L threads

step "3/7 armhf cross-build and tests under qemu-arm"
# BUILD_TESTING given too: a build directory that an earlier package build configured without its tests gets them back.
configure build-armhf -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/armhf-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DHIRESCAM_WERROR=ON -DBUILD_TESTING=ON
cmake --build build-armhf -j"$JOBS"
ctest --test-dir build-armhf --output-on-failure --timeout 300 -j"$JOBS"

step "3b/7 kernel bench: Debian's armhf kernel under qemu-system-arm with the board's device tree, now and past 2038"
ARMHF_BUILD=build-armhf bash scripts/kernel-bench.sh

step "4/7 benchmarks (Release, built in step 1): a brief run of each"
mapfile -t benchmarks < <(find build/bench -maxdepth 1 -type f -executable | sort)
(( ${#benchmarks[@]} > 0 )) || echo "no benchmark sources in bench/ yet"
for benchmark in "${benchmarks[@]}"; do
  echo "-- $benchmark"
  "$benchmark" --benchmark_min_time=0.01   # Google Benchmark 1.7.1 syntax: seconds, no unit
done

step "5/7 install (cmake --install build): the installed seqforge, plug-in and camsim"
prefix="$(mktemp -d)"
cmake --install build --prefix "$prefix"
for file in bin/seqforge bin/regbridge bin/tempprobe bin/camsim bin/camrun lib/libhirescam.so.0; do
  [[ -e "$prefix/$file" ]] || { echo "install: $prefix/$file is missing" >&2; exit 1; }
done
status=0
output="$("$prefix/bin/seqforge" 2>&1)" || status=$?
echo "$output"
if (( status != 255 )) || [[ "$output" != *"Not enough arguments"* ]]; then
  echo "install: seqforge without arguments exited $status; expected 255 and \"Not enough arguments\"" >&2
  exit 1
fi
# The plug-in exports its two entry points unmangled, and the installed camsim brings it up.
exported="$(nm -D --defined-only "$prefix/lib/libhirescam.so.0" | awk '$2 == "T" { print $3 }' | sort | tr '\n' ' ')"
echo "libhirescam.so.0 exports: $exported"
[[ "$exported" == "makeSensor sensorType " ]] || { echo "install: unexpected exported functions" >&2; exit 1; }
"$prefix/bin/camsim" -C examples/board "$prefix/lib/libhirescam.so.0" examples/bringup.cams | tail -n 8

step "6/7 Debian packages, host and armhf, from the Release builds above: built and checked"
# Both packages are built from the tested Release builds, which keep their tests.
HOST_BUILD=build ARMHF_BUILD=build-armhf bash scripts/package.sh
grep -qx 'BUILD_TESTING:BOOL=ON' build/CMakeCache.txt || { echo "package: build lost its tests" >&2; exit 1; }

step "7/7 fuzz smoke: libFuzzer targets (clang, ASan+UBSan) on their seeds plus 2000 runs each"
bash scripts/fuzz.sh smoke

step ""
printf '\n================ all steps passed; time per step:\n'
printf '%s\n' "${timings[@]}"
