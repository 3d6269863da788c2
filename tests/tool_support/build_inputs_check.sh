#!/usr/bin/env bash
# Checks cmake/BuildInputs.cmake, whose digest of the installed tool chain and -dev packages goes into every
# compile's command line: an upgrade of any of them changes it (and so rebuilds every object), other packages and
# the order dpkg lists them in do not. dpkg-query is a stand-in here that prints the listing it is given.
# Usage: build_inputs_check.sh CMAKE BUILD_INPUTS_SCRIPT
set -uo pipefail
cmake="$1" script="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "build inputs: $*" >&2; failed=1; }

mkdir "$scratch/bin"
printf '#!/bin/sh\ncat "$LISTING"\n' >"$scratch/bin/dpkg-query"
chmod +x "$scratch/bin/dpkg-query"
# digest LINE...: the digest of a dpkg listing of these lines.
digest() {
  printf '%s\n' "$@" >"$scratch/listing"
  PATH="$scratch/bin:$PATH" LISTING="$scratch/listing" "$cmake" -P "$script" 2>&1
}

base=("ii g++-12 amd64 12.2.0-14" "ii libc6-dev amd64 2.36-9+deb12u4" "ii linux-libc-dev armhf 6.1.76-1"
      "ii libc6-dev-armhf-cross all 2.36-8cross1" "ii libstdc++6 amd64 12.2.0-14" "ii vim amd64 2:9.0.1378-2")
before="$(digest "${base[@]}")"
[[ "$before" =~ ^[0-9a-f]{64}$ ]] || fail "no digest: $before"
while IFS='|' read -r old new; do
  [[ "$(digest "${base[@]/"$old"/$new}")" != "$before" ]] || fail "\"$old\" upgraded to \"$new\" leaves the digest"
done <<'UPGRADES'
ii libc6-dev amd64 2.36-9+deb12u4|ii libc6-dev amd64 2.36-9+deb12u13
ii linux-libc-dev armhf 6.1.76-1|ii linux-libc-dev armhf 6.1.158-1
ii g++-12 amd64 12.2.0-14|ii g++-12 amd64 12.2.0-14+deb12u1
ii libc6-dev-armhf-cross all 2.36-8cross1|ii libc6-dev-armhf-cross all 2.36-9cross1
ii libstdc++6 amd64 12.2.0-14|ii libstdc++6 amd64 12.2.0-14+deb12u1
UPGRADES
[[ "$(digest "${base[@]/vim amd64 2:9.0.1378-2/vim amd64 2:9.0.1378-2+deb12u2}")" == "$before" ]] ||
  fail "an upgrade of vim, which no compile reads, changes the digest"
[[ "$(digest "ii gtkwave amd64 3.3.118-0.1" "${base[@]}")" == "$before" ]] ||
  fail "a new package that no compile reads changes the digest"
[[ "$(digest "${base[@]}" "rc libgpiod-dev amd64 1.6.3-1+b3")" == "$before" ]] ||
  fail "a removed package's configuration changes the digest"
mapfile -t reversed < <(printf '%s\n' "${base[@]}" | tac)
[[ "$(digest "${reversed[@]}")" == "$before" ]] || fail "dpkg's order of the packages changes the digest"
(( failed == 0 )) && echo "the digest follows the tool chain and -dev packages only"
exit "$failed"
