#!/usr/bin/env bash
# Compares the cost of one `seqforge compile` process with a trivial C++ program's start-up:
# wall time over many runs, minor page faults, and (with valgrind) instructions executed.
# Usage: bench/compile_startup.sh [path/to/seqforge] [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seqforge="${1:-$root/build-bench/seqforge/seqforge}"
runs="${2:-300}"
[[ -x "$seqforge" ]] || { echo "no seqforge at $seqforge: build with scripts/test.sh or cmake first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '#include <iostream>\nint main() { std::cout << "hello\\n"; }\n' > "$work/trivial.cpp"
g++ -O2 -std=c++17 "$work/trivial.cpp" -o "$work/trivial"
cp "$root/examples/sequencer.tim" "$work/sequencer.tim"

wall_ms() {  # wall milliseconds for $runs runs of the command
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" > /dev/null; done
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
faults() { /usr/bin/time -f '%R' "$@" 2>&1 > /dev/null | tail -n 1; }

trivial_ms=$(wall_ms "$work/trivial")
compile_ms=$(wall_ms "$seqforge" compile -i "$work/sequencer.tim")
printf 'wall time, %d runs: trivial %d ms, seqforge compile %d ms, ratio %s\n' "$runs" "$trivial_ms" "$compile_ms" \
  "$(awk -v a="$compile_ms" -v b="$trivial_ms" 'BEGIN { printf "%.2f", a / b }')"
if [[ -x /usr/bin/time ]]; then
  printf 'minor page faults: trivial %s, seqforge compile %s\n' "$(faults "$work/trivial")" \
    "$(faults "$seqforge" compile -i "$work/sequencer.tim")"
fi
if command -v valgrind > /dev/null; then
  instructions() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null | sed -n 's/.*Collected : //p'; }
  printf 'instructions: trivial %s, seqforge compile %s\n' "$(instructions "$work/trivial")" \
    "$(instructions "$seqforge" compile -i "$work/sequencer.tim")"
fi
