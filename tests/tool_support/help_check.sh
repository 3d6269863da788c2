#!/usr/bin/env bash
# Checks a program's two helps: --help prints its usage on standard output and succeeds; -h prints the usage on
# standard error only and fails, as a bad command line does.
# Usage: help_check.sh NAME COMMAND... (COMMAND: the program, behind an emulator when cross-built)
set -uo pipefail
name="$1"; shift
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "$name: $*" >&2; failed=1; }

"$@" --help >"$scratch/out" 2>"$scratch/err"
status=$?
(( status == 0 )) || fail "--help exited $status"
[[ ! -s "$scratch/err" ]] || fail "--help wrote to standard error: $(cat "$scratch/err")"
head -n 1 "$scratch/out" | grep -Eq "^Usage: ([^ ]*/)?$name " || fail "--help printed no usage line: $(head -n 3 "$scratch/out")"

"$@" -h >"$scratch/out" 2>"$scratch/err"
status=$?
(( status != 0 )) || fail "-h succeeded"
[[ ! -s "$scratch/out" ]] || fail "-h wrote to standard output: $(cat "$scratch/out")"
grep -Eq "^Usage: ([^ ]*/)?$name " "$scratch/err" || fail "-h printed no usage line on standard error"
(( failed == 0 )) && echo "$name: --help and -h as they should be"
exit "$failed"
