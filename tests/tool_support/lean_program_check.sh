#!/usr/bin/env bash
# Checks that a board tool starts lean: no RUNPATH or RPATH, and no shared library but the C library and its loader.
# Usage: lean_program_check.sh PROGRAM
set -euo pipefail
program="$1"
dynamic="$(readelf -d "$program")"
if grep -qE '\((RUNPATH|RPATH)\)' <<<"$dynamic"; then
  echo "$program carries a library search path:" >&2
  grep -E '\((RUNPATH|RPATH)\)' <<<"$dynamic" >&2
  exit 1
fi
needed="$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic")"
extra="$(grep -vE '^(libc\.so\.6|ld-linux[-a-z0-9_.]*\.so\.[0-9]+)$' <<<"$needed" || true)"
if [[ -n "$extra" ]]; then
  echo "$program loads more than the C library:" >&2
  echo "$extra" >&2
  exit 1
fi
echo "$program: no search path; loads $(tr '\n' ' ' <<<"$needed")"
