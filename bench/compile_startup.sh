#!/usr/bin/env bash
# Compares whole `seqforge compile` processes with a trivial C++ program's start-up: wall time over many runs,
# minor page faults and (with valgrind) instructions executed, for the example source and for the largest
# source the assembler accepts (999 stored lines: 64 defines, then program lines with a label and a target each).
# Usage: bench/compile_startup.sh [path/to/seqforge] [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seqforge="${1:-$root/build/seqforge/seqforge}"
runs="${2:-300}"
# shellcheck source=scripts/common.sh
source "$root/scripts/common.sh"
need g++ g++
[[ -x "$seqforge" ]] || { echo "no seqforge at $seqforge: build with scripts/test.sh or cmake first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '#include <iostream>\nint main() { std::cout << ""; }\n' > "$work/trivial.cpp"
g++ -O2 -std=c++17 "$work/trivial.cpp" -o "$work/trivial"
cp "$root/examples/sequencer.tim" "$work/sequencer.tim"
# The same source as bench/assembler_bench.cpp builds in memory.
awk 'BEGIN {
  defines = 64; lines = 999 - defines
  for (i = 0; i < defines; i++) printf "#define COUNT_%d %d\n", i, i + 1
  for (i = 0; i < lines; i++) {
    next_label = (i + 1) % lines
    if (i % 2 == 0) printf "0101 1010 0101 1010 step_%d: loopa step_%d\n", i, next_label
    else printf "0101 1010 0101 1010 step_%d: jump step_%d %d\n", i, next_label, (i % 3 == 0 ? 0 : 1)
  }
}' > "$work/largest.tim"

wall_ms() {  # wall milliseconds for $runs runs of the command
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" > /dev/null; done
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
faults() { /usr/bin/time -f '%R' "$@" 2>&1 > /dev/null | tail -n 1; }
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null | sed -n 's/.*Collected : //p'
}

trivial_ms=$(wall_ms "$work/trivial")
printf 'wall time, %d runs: trivial %d ms\n' "$runs" "$trivial_ms"
for source in sequencer largest; do
  ms=$(wall_ms "$seqforge" compile -i "$work/$source.tim")
  printf 'wall time, %d runs: seqforge compile %s.tim %d ms, ratio to trivial %s\n' "$runs" "$source" "$ms" \
    "$(ratio "$ms" "$trivial_ms")"
done
if [[ -x /usr/bin/time ]]; then
  printf 'minor page faults: trivial %s, seqforge compile sequencer.tim %s, largest.tim %s\n' \
    "$(faults "$work/trivial")" "$(faults "$seqforge" compile -i "$work/sequencer.tim")" \
    "$(faults "$seqforge" compile -i "$work/largest.tim")"
fi
if command -v valgrind > /dev/null; then
  printf 'instructions: trivial %s, seqforge compile sequencer.tim %s, largest.tim %s\n' \
    "$(instructions "$work/trivial")" "$(instructions "$seqforge" compile -i "$work/sequencer.tim")" \
    "$(instructions "$seqforge" compile -i "$work/largest.tim")"
fi
