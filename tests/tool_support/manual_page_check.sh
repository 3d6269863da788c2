#!/usr/bin/env bash
# Checks manual pages as man renders them: no warning of man or groff, no Markdown emphasis left as text, and each
# page has its NAME, SYNOPSIS, DESCRIPTION and EXIT STATUS sections.
# Usage: manual_page_check.sh PAGE.1.gz...
set -uo pipefail
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
for page in "$@"; do
  MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$scratch/text" 2>"$scratch/warnings"
  if [[ -s "$scratch/warnings" ]]; then
    echo "$page: man warns:" >&2
    cat "$scratch/warnings" >&2
    failed=1
  fi
  # Emphasis that pandoc could not take as such (within a word, as in 0x_VALUE_) shows as its marks.
  if grep -nE '_[A-Za-z]+_([^A-Za-z0-9_]|$)|[*][*]' "$scratch/text" >"$scratch/marks"; then
    echo "$page: Markdown emphasis left as text:" >&2
    cat "$scratch/marks" >&2
    failed=1
  fi
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
    grep -qx "$section" "$scratch/text" || { echo "$page: no $section section" >&2; failed=1; }
  done
done
(( failed == 0 )) && echo "$# manual pages render without a warning"
exit "$failed"
