#!/usr/bin/env bash
# Builds seqforge and assembles the example timing program, showing the listing that it wrote; then builds the
# plug-in and brings its board up on the emulated board with camsim (power-up, supply check, register script,
# link training and the frame controller's register dump), and grabs its first frame.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ROOT"

bash scripts/install-deps.sh main
# Release, as scripts/test.sh configures build too, so that running one after the other rebuilds nothing.
configure build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF   # the tests are scripts/test.sh's
cmake --build build -j"$JOBS" --target seqforge hirescam camsim

[[ -f examples/sequencer.tim ]] || { echo "demo: examples/sequencer.tim is missing" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -R examples/. "$work/"
echo "== seqforge compile -i $work/sequencer.tim"
build/seqforge/seqforge compile -i "$work/sequencer.tim"

mapfile -t listings < <(find "$work" -name '*.lst' | sort)
(( ${#listings[@]} > 0 )) || { echo "demo: seqforge wrote no listing (.lst) under $work" >&2; exit 1; }
for listing in "${listings[@]}"; do
  echo "== listing ${listing#"$work"/}"
  cat "$listing"
done

echo "== camsim -C examples/board libhirescam.so.0 examples/bringup.cams (traced into build/bringup.vcd)"
{ echo "trace $ROOT/build/bringup.vcd"; cat examples/bringup.cams; } |
  build/tools/camsim/camsim -C examples/board build/libhirescam/libhirescam.so.0 -
# The same run traced for sample-based viewers, which read only 1-bit signals.
{ echo "trace $ROOT/build/bringup-bits.vcd bits"; cat examples/bringup.cams; } |
  build/tools/camsim/camsim -C examples/board build/libhirescam/libhirescam.so.0 - >/dev/null
scripts/bringup-diagram.py build build/bringup.png
# The bring-up's first frame, as the emulated board makes it of its test chart: an 8 times smaller preview.
{ cat examples/bringup.cams; printf '%s\n' start "grab $ROOT/build/frame.png scale 8" stop; } |
  build/tools/camsim/camsim -C examples/board build/libhirescam/libhirescam.so.0 - >/dev/null
echo "== the bring-up's signals: build/bringup.vcd (open it with GTKWave) and build/bringup-bits.vcd (the same" \
  "as 1-bit signals, for PulseView or sigrok-cli); its timing diagram: build/bringup.png (as in docs/images/bringup.png);" \
  "its first frame: build/frame.png (as in docs/images/frame.png)"
