#!/usr/bin/env bash
# Checks the package's prerm on a scratch root whose dpkg database lists two of the package's modules: it removes
# their bytecode (and a cache directory left empty) and keeps a user's files in a cache directory beside them.
# Usage: prerm_check.sh PRERM
set -uo pipefail
prerm="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
failed=0
fail() { echo "prerm: $*" >&2; failed=1; }

package=/opt/hirescam/lib/python3/dist-packages/hirescam
examples=/opt/hirescam/share/hirescam/examples/python
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$root$package/__pycache__" "$root$examples/__pycache__"
printf 'Package: hirescam\nStatus: install ok installed\nVersion: 0.1.0\nArchitecture: all\nMaintainer: none\nDescription: the package\n\n' \
  >"$admin/status"
printf '%s\n' /opt /opt/hirescam "$package" "$package/__init__.py" "$examples" "$examples/conftest.py" \
  >"$admin/info/hirescam.list"
touch "$root$package/__init__.py" "$root$examples/conftest.py" "$root$examples/mine.py"
for cache in "$package/__pycache__/__init__" "$examples/__pycache__/conftest" "$examples/__pycache__/mine"; do
  touch "$root$cache.cpython-311.pyc" "$root$cache.cpython-311.opt-1.pyc"
done
echo "a user's note" >"$root$examples/__pycache__/notes.txt"

DPKG_ROOT="$root" DPKG_ADMINDIR="$admin" sh "$prerm" || fail "exited $?"

[[ ! -e "$root$package/__pycache__" ]] || fail "left the package's cache: $(ls "$root$package/__pycache__")"
left="$(cd "$root$examples/__pycache__" 2>/dev/null && ls | tr '\n' ' ')"
[[ "$left" == "mine.cpython-311.opt-1.pyc mine.cpython-311.pyc notes.txt " ]] ||
  fail "the examples' cache holds \"$left\": the package's conftest bytecode goes, the user's files stay"
(( failed == 0 )) && echo "prerm removed the package's bytecode and kept the user's files"
exit "$failed"
