#!/usr/bin/env bash
# Checks manual pages as man renders them: no warning of man or groff, and each page has its NAME, SYNOPSIS and
# EXIT STATUS sections.
# Usage: manual_page_check.sh PAGE.1.gz...
set -uo pipefail
failed=0
for page in "$@"; do
  warnings="$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
  if [[ -n "$warnings" ]]; then
    echo "$page: man warns:" >&2
    echo "$warnings" >&2
    failed=1
  fi
  text="$(MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)"
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
    grep -qx "$section" <<<"$text" || { echo "$page: no $section section" >&2; failed=1; }
  done
done
(( failed == 0 )) && echo "$# manual pages render without a warning"
exit "$failed"
