#!/usr/bin/env bash
# Installs, with Debian's apt, everything that building and testing this project needs on a fresh Debian 12.
# Idempotent: when every package is already installed it does nothing (no apt-get update).
set -euo pipefail

# Native tool chain, test and benchmark libraries; the armhf cross tool chain and qemu-arm to run its tests.
PACKAGES=(
  g++ make cmake ninja-build
  libgtest-dev libgmock-dev googletest   # googletest: the sources, built for armhf by cmake/GTestFromSource.cmake
  libbenchmark-dev
  g++-arm-linux-gnueabihf qemu-user
  libinih-dev libgpiod-dev              # the platform libraries' INI reader and GPIO lines
  clang libclang-rt-14-dev              # the fuzz targets (scripts/fuzz.sh): clang 14 and its libFuzzer runtime
  clang-format                          # the source format check (scripts/test.sh)
  dpkg-dev file                         # the packages (scripts/package.sh): cpack's dpkg-shlibdeps, the ARM check
  python3-matplotlib                    # the bring-up timing diagram from camsim's trace (scripts/bringup-diagram.py)
)

# Libraries for the board that also need their armhf build (the native ones are in PACKAGES).
# Listing any here enables Debian's multiarch for armhf (dpkg --add-architecture armhf) before installing.
ARMHF_PACKAGES=(libinih-dev:armhf libgpiod-dev:armhf)

# is_installed NAME[:ARCH]: installed for that architecture (the native one without :ARCH) or for all. A package
# installed for both native and armhf answers one status line per architecture, so each line is checked.
is_installed() {
  local name="${1%%:*}" arch="${1#*:}"
  [[ "$arch" != "$1" ]] || arch="$(dpkg --print-architecture)"
  dpkg-query -W -f='${Architecture} ${db:Status-Status}\n' "$name" 2>/dev/null | grep -Eqx "($arch|all) installed"
}

missing=()
for package in "${PACKAGES[@]}" "${ARMHF_PACKAGES[@]}"; do
  is_installed "$package" || missing+=("$package")
done
if (( ${#missing[@]} == 0 )); then
  echo "install-deps: all ${#PACKAGES[@]} + ${#ARMHF_PACKAGES[@]} packages already installed"
  exit 0
fi

SUDO=()
if (( EUID != 0 )); then
  command -v sudo >/dev/null || { echo "install-deps: missing ${missing[*]}; run as root" >&2; exit 1; }
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

if (( ${#ARMHF_PACKAGES[@]} > 0 )) && ! dpkg --print-foreign-architectures | grep -qx armhf; then
  "${SUDO[@]}" dpkg --add-architecture armhf
fi
echo "install-deps: installing ${missing[*]}"
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
