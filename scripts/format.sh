#!/usr/bin/env bash
# Formats every C++ file in the house style (.clang-format) with clang-format 19, on Debian 12 and 13 alike;
# --check changes nothing and fails on a file that differs, or whose first include is not its own header.
#   format.sh           format the tree
#   format.sh --check   the test command's check
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ROOT"
need clang-format-19 clang-format-19
case "${1:-}" in
  "") mode=(-i) ;;
  --check) mode=(--dry-run -Werror) ;;
  *) echo "usage: format.sh [--check]" >&2; exit 2 ;;
esac

# Braces around every body of an if, else, for, while and do: InsertBraces (clang-format 15 on), which Debian 12's
# default clang-format 14 (and the editors' clangd) cannot read, so it is added to .clang-format here. One version
# formats on both releases, since each version lays some code out its own way.
style="$(mktemp)"
trap 'rm -f "$style"' EXIT
{ cat .clang-format; echo "InsertBraces: true"; } >"$style"
git ls-files '*.cpp' '*.h' | xargs clang-format-19 --style="file:$style" "${mode[@]}"

# clang-format sorts includes within their blocks only: that X.cpp's first include is its X.h is checked here.
if [[ "${mode[0]}" == --dry-run ]]; then
  misplaced="$(git ls-files '*.cpp' | while read -r file; do
    own="$(basename "$file" .cpp).h" first="$(grep -m1 '^#include' "$file" || true)"
    if grep -Eq "^#include \"(.*/)?$own\"" "$file" && ! [[ "$first" =~ ^#include\ \"(.*/)?$own\" ]]; then
      echo "$file"
    fi
  done)"
  [[ -z "$misplaced" ]] || { echo "own header not the first include in:" $misplaced >&2; exit 1; }
fi
