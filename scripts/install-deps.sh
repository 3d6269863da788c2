#!/usr/bin/env bash
# Installs, with Debian's apt, what building and testing this project needs on a fresh Debian 12 or 13.
#   install-deps.sh        everything scripts/test.sh uses (tests, sanitizers, armhf, benchmarks, packages, fuzzing)
#   install-deps.sh main   only what scripts/demo.sh uses: the native build of seqforge, the plug-in and camsim
# Idempotent: when every package is already installed it does nothing (no apt-get update).
set -euo pipefail

# Each list holds the names that both releases share; a name that differs goes to the release's own list below.
# The main job: native tool chain, the platform libraries' INI reader and GPIO lines, and the diagram's plotting.
MAIN_PACKAGES=(
  g++ make cmake ninja-build
  libinih-dev libgpiod-dev pkgconf      # pkgconf: libgpiod's version, which chooses its API (platform/sys)
  python3-matplotlib                    # the bring-up timing diagram from camsim's trace (scripts/bringup-diagram.py)
  pybind11-dev python3-dev              # the Python module hirescam (python/)
  libpng-dev libtiff-dev libcfitsio-dev python3-numpy  # the emulated board's frames: camsim's grab, board.grab()
)

# The rest of the test command.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev googletest   # googletest: the sources, built for armhf by cmake/GTestFromSource.cmake
  libbenchmark-dev
  g++-arm-linux-gnueabihf qemu-user      # the armhf cross build and qemu-arm to run its tests
  clang                                 # the fuzz targets (scripts/fuzz.sh); its libFuzzer runtime is the release's
  clang-format-19                       # the house format and its check (scripts/format.sh): one version on both
  clang-tidy                            # the static checks (scripts/tidy.sh)
  dpkg-dev file                         # the packages (scripts/package.sh): cpack's dpkg-shlibdeps, the ARM check
  lintian                               # the packages' check (scripts/package.sh)
  diffoscope-minimal binutils           # scripts/package.sh: diffoscope explains how two builds' packages differ; nm, readelf
  gtkwave sigrok-cli                    # camsim's traces read back by the viewers' own readers (tests/board)
  strace valgrind i2c-tools             # the start-up benches (bench/tool_syscalls.sh, bench/compile_startup.sh)
  pandoc man-db                         # the manual pages: Markdown to roff, and man's check of them
  graphviz                              # the board diagram (scripts/board-diagram.py)
  python3-pytest                        # the Python module's example suite (examples/python)
  qemu-system-arm device-tree-compiler linux-source flex bison kmod cpio   # the kernel bench (scripts/kernel-bench.sh)
  libssl-dev bc xz-utils                # the kernel's own build tools for the bench's modules; Debian 13's are .ko.xz
  locales                               # localedef's sources: the Python module's test in a comma-decimal locale
)

# Libraries for the board that also need their armhf build (the native ones are in MAIN_PACKAGES).
# Listing any here enables Debian's multiarch for armhf (dpkg --add-architecture armhf) before installing.
TEST_ARMHF_PACKAGES=(libinih-dev:armhf libgpiod-dev:armhf libpython3-dev:armhf)
TEST_ARMHF_PACKAGES+=(libpng-dev:armhf libtiff-dev:armhf libcfitsio-dev:armhf)  # camsim's frame files, tested there

# The names of one release only, by the codename in /etc/os-release.
BOOKWORM_MAIN_PACKAGES=()
BOOKWORM_TEST_PACKAGES=(libclang-rt-14-dev)   # clang 14's libFuzzer runtime
TRIXIE_MAIN_PACKAGES=()
TRIXIE_TEST_PACKAGES=(libclang-rt-19-dev)     # clang 19's libFuzzer runtime

release="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
case "$release" in
  bookworm) RELEASE_MAIN_PACKAGES=("${BOOKWORM_MAIN_PACKAGES[@]}") RELEASE_TEST_PACKAGES=("${BOOKWORM_TEST_PACKAGES[@]}") ;;
  trixie) RELEASE_MAIN_PACKAGES=("${TRIXIE_MAIN_PACKAGES[@]}") RELEASE_TEST_PACKAGES=("${TRIXIE_TEST_PACKAGES[@]}") ;;
  *) echo "install-deps: Debian 12 (bookworm) or 13 (trixie) expected, this system is \"${release:-unknown}\"" >&2; exit 1 ;;
esac

case "${1:-all}" in
  main) PACKAGES=("${MAIN_PACKAGES[@]}" "${RELEASE_MAIN_PACKAGES[@]}") ARMHF_PACKAGES=() ;;
  all) PACKAGES=("${MAIN_PACKAGES[@]}" "${RELEASE_MAIN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${RELEASE_TEST_PACKAGES[@]}")
       ARMHF_PACKAGES=("${TEST_ARMHF_PACKAGES[@]}") ;;
  *) echo "usage: install-deps.sh [main|all]" >&2; exit 2 ;;
esac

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
