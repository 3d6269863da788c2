#!/usr/bin/env bash
# Builds the Debian packages (host architecture and armhf) with cpack and checks them; prints the two .deb paths.
# Build directories: build-package (native, Release) and build-package-armhf (cross, Release); HOST_BUILD and
# ARMHF_BUILD name others, e.g. Release build directories that scripts/test.sh has already built.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ROOT"

fail() { echo "package: $*" >&2; exit 1; }

# build_package BUILD_DIR [CMAKE_ARGS...]: a Release build without tests, then its one .deb; prints its path.
build_package() {
  local dir="$1"; shift
  configure "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DHIRESCAM_WERROR=ON "$@" >&2
  cmake --build "$dir" -j"$JOBS" >&2
  rm -f "$dir"/hirescam_*.deb   # a package of an older version must not be the one checked
  (cd "$dir" && cpack) >&2
  local debs=("$dir"/hirescam_*.deb)
  if (( ${#debs[@]} != 1 )) || [[ ! -f "${debs[0]}" ]]; then fail "$dir: expected one hirescam_*.deb, found ${debs[*]}"; fi
  echo "${debs[0]}"
}

# check_depends DEB: the runtime libraries' Debian packages are named in Depends.
check_depends() {
  local names
  names="$(dpkg-deb -f "$1" Depends | sed 's/ *([^)]*)//g')"   # the names, without version constraints
  for package in libc6 libstdc++6 libinih1 libgpiod2; do
    [[ ", $names," == *", $package,"* ]] || fail "$1: Depends does not name $package"
  done
}

# check_files DEB holds|lacks FILE...: the package holds, or lacks, each path (relative to /opt/hirescam).
check_files() {
  local deb="$1" expect="$2" contents
  shift 2
  contents="$(dpkg-deb -c "$deb" | awk '{ print $6 }')"
  for file in "$@"; do
    if grep -qx "./opt/hirescam/$file" <<<"$contents"; then
      [[ "$expect" == holds ]] || fail "$deb: holds /opt/hirescam/$file"
    else
      [[ "$expect" == lacks ]] || fail "$deb: /opt/hirescam/$file is missing"
    fi
  done
}

board_files=(bin/seqforge bin/regbridge bin/tempprobe lib/libhirescam.so.0 lib/libframekit.so.0 lib/libboardio.so.0
             lib/libgatecores.so.0 lib/libplatform_sys.so.0 share/hirescam/examples/sequencer.tim
             share/hirescam/examples/sequencer.desc share/hirescam/examples/board/120mxs_config.ini
             share/hirescam/examples/board/version/serial.txt share/doc/hirescam/README.md
             share/doc/hirescam/timing-language.md)
emulator_files=(bin/camsim lib/libboardemu.so.0 share/hirescam/examples/bringup.cams share/doc/hirescam/camsim.md
                share/doc/hirescam/images/bringup.png)

host_build="${HOST_BUILD:-build-package}"
armhf_build="${ARMHF_BUILD:-build-package-armhf}"
echo "================ host package ($host_build)"
host_deb="$(build_package "$host_build")"
echo "================ armhf package ($armhf_build)"
armhf_deb="$(build_package "$armhf_build" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/armhf-toolchain.cmake")"

echo "================ checks of $host_deb"
dpkg-deb -I "$host_deb"
[[ "$(dpkg-deb -f "$host_deb" Architecture)" == "$(dpkg --print-architecture)" ]] || fail "$host_deb: not this host's architecture"
check_depends "$host_deb"
check_files "$host_deb" holds "${board_files[@]}" "${emulator_files[@]}"
# Every dependency is satisfiable from this machine's package sources.
apt-get install --simulate --no-install-recommends "./$host_deb"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# scratch_dpkg ROOT ARGS...: dpkg on a root of its own, with an empty package database. The dependencies are this
# machine's (checked by apt-get), so the scratch database may lack them; dpkg's chatter is shown only on failure.
scratch_dpkg() {
  local root="$1"; shift
  dpkg --root="$root" --force-depends --force-not-root "$@" >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log" >&2; fail "dpkg --root $root $* failed"; }
}

# install_scratch ROOT DEB [DPKG_ARGS...]: installs DEB into a fresh scratch root.
install_scratch() {
  local root="$1" deb="$2"; shift 2
  mkdir -p "$root/var/lib/dpkg"
  touch "$root/var/lib/dpkg/status"
  scratch_dpkg "$root" "$@" --install "$deb"
  [[ "$(dpkg --root="$root" -s hirescam | sed -n 's/^Status: //p')" == "install ok installed" ]] ||
    fail "$deb: not installed in $root"
}

# remove_scratch ROOT: removing the package takes back every file it installed; only dpkg's own database stays.
remove_scratch() {
  local root="$1" left
  scratch_dpkg "$root" --remove hirescam
  left="$(cd "$root" && find . -path ./var/lib/dpkg -prune -o ! -name . ! -path ./var ! -path ./var/lib -print)"
  [[ -z "$left" ]] || fail "removing hirescam from $root left: $left"
}

# compile_example PREFIX WORKDIR [EMULATOR...]: the packaged seqforge assembles the packaged example in WORKDIR.
compile_example() {
  local prefix="$1" work="$2"; shift 2
  mkdir -p "$work"
  cp "$prefix/share/hirescam/examples/sequencer.tim" "$work/"
  "$@" "$prefix/bin/seqforge" compile -i "$work/sequencer.tim" || fail "$prefix/bin/seqforge compile exited $?"
  [[ -s "$work/sequencer.ctf" && -s "$work/sequencer.lst" ]] || fail "$prefix/bin/seqforge wrote no .ctf and .lst"
}

root="$scratch/host"
install_scratch "$root" "$host_deb"
prefix="$root/opt/hirescam"
# The packaged programs take the project's libraries from the package (RUNPATH $ORIGIN/../lib), not a build tree.
for pair in bin/camsim:libframekit.so.0 bin/camsim:libboardemu.so.0 bin/camsim:libboardio.so.0 \
            bin/camsim:libplatform_sys.so.0 lib/libhirescam.so.0:libgatecores.so.0; do
  user="${pair%%:*}" library="${pair#*:}"
  resolved="$(ldd "$prefix/$user" | awk -v library="$library" '$1 == library { print $3 }')"
  if [[ -z "$resolved" || "$(realpath "$resolved")" != "$(realpath "$prefix/lib/$library")" ]]; then
    fail "$user loads $library from \"$resolved\", not from the package"
  fi
done
compile_example "$prefix" "$scratch/host-work"
examples="$prefix/share/hirescam/examples"
status=0
output="$("$prefix/bin/camsim" -C "$examples/board" "$prefix/lib/libhirescam.so.0" "$examples/bringup.cams" 2>&1)" || status=$?
tail -n 4 <<<"$output"
(( status == 0 )) || fail "packaged camsim exited $status on the packaged examples"
grep -qx "= initialize 0" <<<"$output" || fail "packaged camsim: no \"= initialize 0\""
remove_scratch "$root"

echo "================ checks of $armhf_deb"
dpkg-deb -I "$armhf_deb"
[[ "$(dpkg-deb -f "$armhf_deb" Architecture)" == armhf ]] || fail "$armhf_deb: Architecture is not armhf"
check_depends "$armhf_deb"
check_files "$armhf_deb" holds "${board_files[@]}"
check_files "$armhf_deb" lacks "${emulator_files[@]}"   # PC tools: the board has its own hardware
root="$scratch/armhf"
install_scratch "$root" "$armhf_deb" --force-architecture
prefix="$root/opt/hirescam"
kind="$(file -b "$prefix/bin/seqforge")"
echo "bin/seqforge: $kind"
[[ "$kind" == *"ELF 32-bit"*", ARM, "* ]] || fail "$armhf_deb: bin/seqforge is not a 32-bit ARM program"
# The board's seqforge, run under qemu-arm, must write the very files the PC's wrote.
compile_example "$prefix" "$scratch/armhf-work" qemu-arm -L /usr/arm-linux-gnueabihf
for file in sequencer.ctf sequencer.lst; do
  cmp "$scratch/host-work/$file" "$scratch/armhf-work/$file" || fail "$file from the armhf package differs from the host's"
done
remove_scratch "$root"

printf '================ packages\n%s\n%s\n' "$host_deb" "$armhf_deb"
