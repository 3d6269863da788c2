#!/bin/bash
# camsim's timing commands on the emulated board's timing-generator core: the example program compiled by seqforge,
# loaded, read back and decoded; compiled with the example description, loaded with it; files that do not fit.
# Usage: timing_program_check.sh SCRATCH_DIR EXAMPLES_DIR PLUG-IN SEQFORGE CAMSIM [EMULATOR...]
set -euo pipefail
scratch="$1" examples="$2" plugin="$3" seqforge="$4" camsim="$5"
run=("${@:6}")
cp "$examples/sequencer.tim" "$scratch/sequencer.tim"
cp "$examples/sequencer.tim" "$scratch/described.tim"
"${run[@]}" "$seqforge" compile -i "$scratch/sequencer.tim" >/dev/null
"${run[@]}" "$seqforge" -d "$examples/sequencer.desc" compile -i "$scratch/described.tim" >/dev/null
# The last line fails the script: its status is not this test's.
"${run[@]}" "$camsim" -C "$examples/board" "$plugin" - 2>&1 <<END || true
timing load $scratch/sequencer.ctf
expect load 0
timing verify $scratch/sequencer.ctf
expect verify 0
timing dump
expect dump 0
timing verify $scratch/missing.ctf
expect verify -1
timing load $scratch/described.ctf $examples/sequencer.desc
expect load 0
timing verify $scratch/described.ctf
timing frob
END
