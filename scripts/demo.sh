#!/usr/bin/env bash
# Builds seqforge and assembles the example timing program, showing the listing that it wrote.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ROOT"

bash scripts/install-deps.sh
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$JOBS" --target seqforge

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
