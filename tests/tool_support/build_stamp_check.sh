#!/usr/bin/env bash
# Checks cmake/BuildStamp.cmake, which writes the plug-in's build stamp: SOURCE_DATE_EPOCH's date and time in UTC
# as the compiler's __DATE__ " " __TIME__ read, and the header rewritten only when the stamp changes (an unchanged
# header recompiles nothing; a changed one recompiles its includer).
# Usage: build_stamp_check.sh CMAKE BUILD_STAMP_SCRIPT
set -uo pipefail
cmake="$1" script="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
header="$scratch/build_stamp.h"
failed=0
fail() { echo "build stamp: $*" >&2; failed=1; }
stamp() { sed -n 's/^#define HIRESCAM_BUILD_STAMP "\(.*\)"$/\1/p' "$header"; }
write() { "$cmake" -DOUTPUT="$header" -P "$script" || fail "$script exited $?"; }

# A time zone far from UTC: the stamp must not move with it.
while read -r epoch expected; do
  rm -f "$header"
  SOURCE_DATE_EPOCH="$epoch" TZ=Asia/Tokyo write
  [[ "$(stamp)" == "$expected" ]] || fail "SOURCE_DATE_EPOCH=$epoch gives \"$(stamp)\", not \"$expected\""
done <<'CASES'
0 Jan  1 1970 00:00:00
951782400 Feb 29 2000 00:00:00
1700000000 Nov 14 2023 22:13:20
1702857599 Dec 17 2023 23:59:59
CASES

# The same epoch again leaves the file untouched; another one rewrites it.
touch -d '2001-01-01 00:00:00' "$header"
before="$(stat -c %Y "$header")"
SOURCE_DATE_EPOCH=1702857599 write
[[ "$(stat -c %Y "$header")" == "$before" ]] || fail "the same SOURCE_DATE_EPOCH rewrote the header"
SOURCE_DATE_EPOCH=1702857600 write
[[ "$(stamp)" == "Dec 18 2023 00:00:00" ]] || fail "a new SOURCE_DATE_EPOCH left the stamp \"$(stamp)\""

# Without SOURCE_DATE_EPOCH an existing stamp stays; a first one has the compiler's shape.
(unset SOURCE_DATE_EPOCH; write)
[[ "$(stamp)" == "Dec 18 2023 00:00:00" ]] || fail "without SOURCE_DATE_EPOCH the stamp became \"$(stamp)\""
rm -f "$header"
(unset SOURCE_DATE_EPOCH; write)
[[ "$(stamp)" =~ ^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\ [\ 1-3][0-9]\ [0-9]{4}\ [0-2][0-9]:[0-5][0-9]:[0-6][0-9]$ ]] ||
  fail "without SOURCE_DATE_EPOCH a first stamp reads \"$(stamp)\""

(( failed == 0 )) && echo "build stamp: SOURCE_DATE_EPOCH's date and time in UTC, rewritten only when it changes"
exit "$failed"
