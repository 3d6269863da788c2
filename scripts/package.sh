#!/usr/bin/env bash
# Builds the Debian packages (host architecture and armhf) with cpack and checks them; prints the two .deb paths.
# Each package comes with its debug-symbol package hirescam-dbgsym_<version>_<arch>.ddeb beside it.
# Build directories: build-package (native, Release) and build-package-armhf (cross, Release); HOST_BUILD and
# ARMHF_BUILD name others, e.g. Release build directories that scripts/test.sh has already built.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ROOT"

fail() { echo "package: $*" >&2; exit 1; }
need lintian lintian
need dpkg-parsechangelog dpkg-dev
need file file
need qemu-arm qemu-user
need arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf

# build_package BUILD_DIR [CMAKE_ARGS...]: a Release build, then its one .deb; prints its path. A new build
# directory is configured without tests; one already configured (a developer's tested build, HOST_BUILD=build) keeps
# its tests: the packages hold no test program, so its package is the same.
build_package() {
  local dir="$1" testing=(-DBUILD_TESTING=OFF); shift
  [[ ! -f "$dir/CMakeCache.txt" ]] || testing=()
  configure "$dir" -DCMAKE_BUILD_TYPE=Release "${testing[@]}" -DHIRESCAM_WERROR=ON "$@" >&2
  cmake --build "$dir" -j"$JOBS" >&2
  rm -f "$dir"/hirescam_*.deb "$dir"/hirescam-dbgsym_*.ddeb   # a package of an older version must not be the one checked
  (cd "$dir" && cpack) >&2
  local debs=("$dir"/hirescam_*.deb)
  if (( ${#debs[@]} != 1 )) || [[ ! -f "${debs[0]}" ]]; then fail "$dir: expected one hirescam_*.deb, found ${debs[*]}"; fi
  echo "${debs[0]}"
}

# check_depends DEB: every library of the system that the package's programs and libraries load is named in Depends,
# by the Debian package that installed it on this machine for the package's architecture: the release's own names
# (libgpiod2 on Debian 12, libgpiod3 on Debian 13), and none dropped for a library whose package is missing.
check_depends() {
  local deb="$1" names multiarch tree own needed owner
  names="$(dpkg-deb -f "$deb" Depends | sed 's/ *([^)]*)//g')"   # the names, without version constraints
  multiarch="$(dpkg-architecture -a "$(dpkg-deb -f "$deb" Architecture)" -qDEB_HOST_MULTIARCH 2>/dev/null)"
  tree="$scratch/depends"
  rm -rf "$tree" && dpkg-deb -x "$deb" "$tree"
  own="$(find "$tree" -name 'lib*.so*' -printf '%f\n')"
  needed="$(find "$tree" -type f -exec file {} + | awk -F: '/ ELF / { print $1 }' | xargs readelf -d |
            sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u | { grep -vxF "$own" || true; })"
  [[ -n "$needed" ]] || fail "$deb: its binaries load no library of the system"
  for library in $needed; do
    owner="$(dpkg -S "*/$multiarch/$library" 2>/dev/null | sed -n '1s/[:,].*//p')"
    [[ -n "$owner" ]] || fail "$deb: no installed package has $multiarch/$library"
    [[ ", $names," == *", $owner,"* ]] || fail "$deb: Depends does not name $owner (for $library)"
  done
  echo "Depends names the packages of $(tr '\n' ' ' <<<"$needed")"
}

# debug_package DEB: the path of DEB's debug-symbol package, which cpack writes beside it.
debug_package() {
  echo "${1%/*}/hirescam-dbgsym_$(dpkg-deb -f "$1" Version)_$(dpkg-deb -f "$1" Architecture).ddeb"
}

# check_lintian DEB: lintian reports no tag (error, warning, information or pedantic) on DEB and its debug-symbol package but
# those the package overrides, and every override comes after a comment that gives its reason (a comment serves the
# overrides up to a blank line). The debug-symbol package links its documentation directory to the main package's,
# which lintian, checking packages without their source, says it cannot follow: that information is left out.
check_lintian() {
  local deb="$1" unreasoned
  lintian --fail-on error,warning,info,pedantic --display-info --pedantic \
          --suppress-tags cannot-check-whether-usr-share-doc-symlink-points-to-foreign-package \
          "$deb" "$(debug_package "$deb")" || fail "$deb: lintian reports the tags above"
  unreasoned="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/lintian/overrides/hirescam |
                awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next } !reason')"
  [[ -z "$unreasoned" ]] || fail "$deb: lintian overrides without a reason: $unreasoned"
}

# check_contents DEB: what Debian asks of the archive itself. No entry for /opt (base-files makes it and no
# package owns it: a package listing it would remove it with itself), no unversioned .so link (for linking only;
# the packages ship no headers), every member owned by root and dated alike, and an Installed-Size that counts
# each file and link by its KiB and each directory as 1, as dpkg-gencontrol does.
check_contents() {
  local deb="$1" listing counted said
  listing="$(dpkg-deb -c "$deb")"
  ! awk '{ print $6 }' <<<"$listing" | grep -qx './opt/' || fail "$deb: ships the directory /opt itself"
  ! awk '{ print $6 }' <<<"$listing" | grep -q '/lib[^/]*\.so$' || fail "$deb: ships a development link (lib*.so)"
  [[ "$(awk '{ print $2 }' <<<"$listing" | sort -u)" == "0/0" ]] || fail "$deb: members not owned by root"
  (( $(awk '{ print $4, $5 }' <<<"$listing" | sort -u | wc -l) == 1 )) || fail "$deb: members of different dates"
  counted="$(awk '$6 == "./" { next } /^d/ { kib += 1; next }
                  /^l/ { kib += int((length($8) + 1023) / 1024); next } { kib += int(($3 + 1023) / 1024) }
                  END { print kib }' <<<"$listing")"
  said="$(dpkg-deb -f "$deb" Installed-Size)"
  [[ "$said" == "$counted" ]] || fail "$deb: Installed-Size $said, its files make $counted KiB"
}

# check_debug_files DEB: the debug-symbol package's .debug files are plain files (0644) with compressed sections.
check_debug_files() {
  local ddeb tree
  ddeb="$(debug_package "$1")"
  ! dpkg-deb -c "$ddeb" | awk '$6 ~ /\.debug$/ && $1 != "-rw-r--r--"' | grep -q . || fail "$ddeb: .debug files not 0644"
  tree="$scratch/debug-files"
  rm -rf "$tree" && dpkg-deb -x "$ddeb" "$tree"
  while IFS= read -r -d '' file; do
    readelf -S -W "$file" | grep -E ' \.debug_info .* [A-Z]*C[A-Z]* ' >/dev/null || fail "$ddeb: ${file#"$tree"} is not compressed"
  done < <(find "$tree" -name '*.debug' -print0)
  rm -rf "$tree"
}

# check_version DEB: the package's version is the one its changelog names first.
check_version() {
  local version
  version="$(dpkg-parsechangelog -l packaging/changelog -S Version)"
  [[ "$(dpkg-deb -f "$1" Version)" == "$version" ]] || fail "$1: version is not the changelog's $version"
}

# check_debug_symbols PREFIX DEB: every program and library under PREFIX, where DEB is installed, is stripped, and
# DEB's debug-symbol package holds its debug information under the ELF file's build ID.
check_debug_symbols() {
  local prefix="$1" ddeb contents id
  ddeb="$(debug_package "$2")"
  [[ -f "$ddeb" ]] || fail "no debug-symbol package $ddeb"
  contents="$(dpkg-deb -c "$ddeb" | awk '{ print $6 }')"
  for binary in "$prefix"/bin/* "$prefix"/lib/*.so.*; do
    [[ -L "$binary" ]] && continue
    [[ "$(file -b "$binary")" == *", stripped"* ]] || fail "$binary is not stripped"
    id="$(readelf -n "$binary" | sed -n 's/^ *Build ID: //p')"
    [[ -n "$id" ]] || fail "$binary has no build ID"
    grep -qx "./usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" <<<"$contents" ||
      fail "$ddeb holds no debug information of $binary (build ID $id)"
  done
}

# check_login_path ROOT: the package's login-shell snippet puts /opt/hirescam/bin on PATH, after the system's
# directories and only once however often it is read.
check_login_path() {
  local snippet="$1/etc/profile.d/hirescam.sh" path
  path="$(env -i PATH=/usr/bin:/bin sh -c ". '$snippet'; . '$snippet'; echo \"\$PATH\"")"
  [[ "$path" == /usr/bin:/bin:/opt/hirescam/bin ]] || fail "$snippet makes PATH \"$path\""
  path="$(env -i sh -c ". '$snippet'; . '$snippet'; echo \"\$PYTHONPATH\"")"
  [[ "$path" == /opt/hirescam/lib/python3/dist-packages ]] || fail "$snippet makes PYTHONPATH \"$path\""
}

# check_manual_pages PREFIX PROGRAM...: man finds each program's page through PATH alone (share/man beside the
# bin/ that holds it), as a login shell's PATH with /opt/hirescam/bin leads it there.
check_manual_pages() {
  local prefix="$1" found; shift
  for program in "$@"; do
    found="$(env -u MANPATH PATH="$prefix/bin:/usr/bin:/bin" man -w "$program" 2>&1)" ||
      fail "man $program: $found"
    [[ "$found" == "$prefix/share/man/man1/$program.1.gz" ]] || fail "man $program finds \"$found\""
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

board_files=(bin/seqforge bin/regbridge bin/tempprobe bin/camrun lib/libhirescam.so.0 lib/libframekit.so.0 lib/libboardio.so.0
             lib/libgatecores.so.0 lib/libplatform_sys.so.0 share/hirescam/examples/sequencer.tim
             share/hirescam/examples/sequencer.desc share/hirescam/examples/camrun_bringup.cams
             share/hirescam/examples/board/120mxs_config.ini share/hirescam/examples/board/version/serial.txt
             share/doc/hirescam/README.md share/doc/hirescam/docs/timing-language.md share/doc/hirescam/docs/bringup.md
             share/doc/hirescam/docs/camsim.md share/doc/hirescam/docs/images/board.svg
             share/man/man1/seqforge.1.gz share/man/man1/regbridge.1.gz share/man/man1/tempprobe.1.gz
             share/man/man1/camrun.1.gz)
emulator_files=(bin/camsim lib/libboardemu.so.0 share/hirescam/examples/bringup.cams share/man/man1/camsim.1.gz)

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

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
check_version "$host_deb"
check_lintian "$host_deb"
check_contents "$host_deb"
check_contents "$(debug_package "$host_deb")"
check_debug_files "$host_deb"
check_files "$host_deb" holds "${board_files[@]}" "${emulator_files[@]}"
# Every dependency is satisfiable from this machine's package sources.
apt-get install --simulate --no-install-recommends "./$host_deb"

# scratch_dpkg ROOT ARGS...: dpkg on a root of its own, with an empty package database. The dependencies are this
# machine's (checked by apt-get), so the scratch database may lack them; dpkg's chatter is shown only on failure.
scratch_dpkg() {
  local root="$1"; shift
  # The maintainer script runs outside the root (it honours DPKG_ROOT): a scratch root has no shell to chroot into.
  dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless "$@" >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log" >&2; fail "dpkg --root $root $* failed"; }
}

# install_scratch ROOT DEB [DPKG_ARGS...]: installs DEB into a fresh scratch root, whose /opt is there as base-files
# makes it on every Debian system.
install_scratch() {
  local root="$1" deb="$2"; shift 2
  mkdir -p "$root/var/lib/dpkg" "$root/opt"
  touch "$root/var/lib/dpkg/status"
  scratch_dpkg "$root" "$@" --install "$deb"
  [[ "$(dpkg --root="$root" -s hirescam | sed -n 's/^Status: //p')" == "install ok installed" ]] ||
    fail "$deb: not installed in $root"
}

# remove_scratch ROOT: purging the package takes back every file it installed, its configuration file too; only
# dpkg's own database and the empty /opt stay.
remove_scratch() {
  local root="$1" left
  scratch_dpkg "$root" --purge hirescam
  [[ -d "$root/opt" ]] || fail "removing hirescam from $root took /opt away"
  left="$(cd "$root" && find . -path ./var/lib/dpkg -prune -o ! -name . ! -path ./var ! -path ./var/lib ! -path ./opt -print)"
  [[ -z "$left" ]] || fail "removing hirescam from $root left: $left"
}

# same_packages DEB1 DEB2: the two files are the same bytes; diffoscope explains a difference.
same_packages() {
  local first="$1" second="$2"
  if [[ "$(sha256sum <"$first")" == "$(sha256sum <"$second")" ]]; then
    echo "same SHA-256: $first $second"
    return
  fi
  diffoscope --text - "$first" "$second" || true
  fail "$first and $second differ (diffoscope above)"
}

# clean_root_check DEB: DEB installed with apt into a copy of this system's root (an overlay: every write lands in a
# scratch directory, the system stays as it was) whose /opt is empty, as on a fresh Debian; apt resolves the
# dependencies from that root's package database. A login shell there finds camsim by name and brings the packaged
# plug-in up on the packaged example board; the purge then takes back every path the package brought and leaves
# /opt.
clean_root_check() {
  local deb="$1" base="$scratch/clean-root" members
  mkdir -p "$base/upper/tmp" "$base/work" "$base/root"
  cp "$deb" "$base/upper/tmp/"
  members="$(dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | sed 's|/$||' | grep .)"
  # The mounts in a namespace of their own, so that nothing else sees them; inside a chroot, whose root is no mount
  # point, the kernel refuses a private namespace (EINVAL), and the script's own unmount at its end serves.
  local isolate=(unshare --mount --fork)
  "${isolate[@]}" true 2>/dev/null || isolate=()
  "${isolate[@]}" bash -euo pipefail -s "$base" "/tmp/${deb##*/}" "$members" <<'IN_NAMESPACE' ||
base="$1" deb="$2" members="$3" root="$1/root"
trap 'umount --recursive --lazy "$root" 2>/dev/null || true' EXIT
mount -t overlay overlay -o "lowerdir=/,upperdir=$base/upper,workdir=$base/work" "$root"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
in_root() { chroot "$root" env -i HOME=/root TERM=dumb LANG=C.UTF-8 "$@"; }
present() { for path in $members; do if [[ -e "$root$path" || -L "$root$path" ]]; then echo "$path"; fi; done; }
in_root find /opt -mindepth 1 -maxdepth 1 -exec rm -rf {} +
before="$(present)"
in_root apt-get install -y -q --no-install-recommends "$deb" >"$base/apt.log" 2>&1 || { cat "$base/apt.log"; exit 1; }
found="$(in_root bash -l -c 'command -v camsim')"
[[ "$found" == /opt/hirescam/bin/camsim ]] || { echo "a login shell finds camsim at \"$found\""; exit 1; }
output="$(in_root bash -l -c 'cd /opt/hirescam/share/hirescam/examples/board &&
                               camsim /opt/hirescam/lib/libhirescam.so.0 ../bringup.cams' 2>&1)" ||
  { echo "$output"; echo "camsim from a login shell failed"; exit 1; }
tail -n 3 <<<"$output"
grep -qx "= initialize 0" <<<"$output" || { echo "camsim from a login shell: no \"= initialize 0\""; exit 1; }
# The module by name, as a user imports it: Python writes its bytecode cache into the package's tree.
in_root bash -l -c 'python3 -c "import hirescam"' || { echo "a login shell's python3 cannot import hirescam"; exit 1; }
in_root apt-get purge -y -q hirescam >"$base/apt.log" 2>&1 || { cat "$base/apt.log"; exit 1; }
[[ -d "$root/opt" ]] || { echo "the purge took /opt away"; exit 1; }
after="$(present)"
[[ "$after" == "$before" ]] || { echo "the purge left: $(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')"; exit 1; }
IN_NAMESPACE
    fail "$deb in a clean root: see above"
  echo "installed with apt, camsim brought the board up and python3 imported hirescam from a login shell, purged:" \
       "nothing left, /opt kept"
}

# compile_example PREFIX WORKDIR [EMULATOR...]: the packaged seqforge assembles the packaged example in WORKDIR.
compile_example() {
  local prefix="$1" work="$2"; shift 2
  mkdir -p "$work"
  cp "$prefix/share/hirescam/examples/sequencer.tim" "$work/"
  "$@" "$prefix/bin/seqforge" compile -i "$work/sequencer.tim" || fail "$prefix/bin/seqforge compile exited $?"
  [[ -s "$work/sequencer.ctf" && -s "$work/sequencer.lst" ]] || fail "$prefix/bin/seqforge wrote no .ctf and .lst"
}

# check_camrun PREFIX [EMULATOR...]: the packaged camrun loads the packaged plug-in by default and, on this PC that is
# no camera board, names the first missing GPIO line and fails before any script line.
check_camrun() {
  local prefix="$1" status=0 output; shift
  output="$(echo initialize | "$@" "$prefix/bin/camrun" 2>&1)" || status=$?
  (( status == 2 )) || fail "$prefix/bin/camrun exited $status off the board: $output"
  grep -q 'camrun: no GPIO line "XRESET" in the device tree' <<<"$output" || fail "$prefix/bin/camrun: $output"
  ! grep -q '^= ' <<<"$output" || fail "$prefix/bin/camrun ran a script line off the board"
}

root="$scratch/host"
install_scratch "$root" "$host_deb"
prefix="$root/opt/hirescam"
check_debug_symbols "$prefix" "$host_deb"
check_login_path "$root"
check_manual_pages "$prefix" seqforge regbridge tempprobe camsim camrun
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
check_camrun "$prefix"
examples="$prefix/share/hirescam/examples"
status=0
output="$("$prefix/bin/camsim" -C "$examples/board" "$prefix/lib/libhirescam.so.0" "$examples/bringup.cams" 2>&1)" || status=$?
tail -n 4 <<<"$output"
(( status == 0 )) || fail "packaged camsim exited $status on the packaged examples"
grep -qx "= initialize 0" <<<"$output" || fail "packaged camsim: no \"= initialize 0\""
# The packaged Python module brings the packaged plug-in up on the emulated board. Python writes its bytecode cache
# into the package's tree, as it does for a user's import as root: the purge below must take it away too.
PYTHONPATH="$prefix/lib/python3/dist-packages" env -u PYTHONDONTWRITEBYTECODE python3 -c \
  "import hirescam; board = hirescam.EmulatedBoard('$examples/board'); assert board.initialize() == 0; board.close()" \
  >/dev/null || fail "the packaged Python module did not bring the board up"
remove_scratch "$root"
clean_root_check "$host_deb"

echo "================ reproducible: the host package built again, in another directory and later"
# The same configuration from scratch, with the first build's compiler launcher (none in CI, where every object is
# compiled again, so that what the binaries hold is checked too, not only the packaging; a developer's compiler
# cache rewrites the paths it is given the same way for both builds).
again_build="$host_build-again"
rm -rf "$again_build"
launcher="$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$host_build/CMakeCache.txt")"
again_deb="$(unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
              [[ -z "$launcher" ]] || export CMAKE_CXX_COMPILER_LAUNCHER="$launcher" CMAKE_C_COMPILER_LAUNCHER="$launcher"
              build_package "$again_build")"
same_packages "$host_deb" "$again_deb"
same_packages "$(debug_package "$host_deb")" "$(debug_package "$again_deb")"

echo "================ checks of $armhf_deb"
dpkg-deb -I "$armhf_deb"
[[ "$(dpkg-deb -f "$armhf_deb" Architecture)" == armhf ]] || fail "$armhf_deb: Architecture is not armhf"
check_depends "$armhf_deb"
check_version "$armhf_deb"
check_lintian "$armhf_deb"
check_contents "$armhf_deb"
check_contents "$(debug_package "$armhf_deb")"
check_debug_files "$armhf_deb"
check_files "$armhf_deb" holds "${board_files[@]}"
check_files "$armhf_deb" lacks "${emulator_files[@]}"   # PC tools: the board has its own hardware
root="$scratch/armhf"
install_scratch "$root" "$armhf_deb" --force-architecture
prefix="$root/opt/hirescam"
check_debug_symbols "$prefix" "$armhf_deb"
check_manual_pages "$prefix" seqforge regbridge tempprobe camrun
kind="$(file -b "$prefix/bin/seqforge")"
echo "bin/seqforge: $kind"
[[ "$kind" == *"ELF 32-bit"*", ARM, "* ]] || fail "$armhf_deb: bin/seqforge is not a 32-bit ARM program"
# The board's seqforge, run under qemu-arm, must write the very files the PC's wrote.
compile_example "$prefix" "$scratch/armhf-work" qemu-arm -L /usr/arm-linux-gnueabihf
for file in sequencer.ctf sequencer.lst; do
  cmp "$scratch/host-work/$file" "$scratch/armhf-work/$file" || fail "$file from the armhf package differs from the host's"
done
# The board's camrun, under qemu-arm: the Linux backend on the same device nodes and GPIO chips as the board's.
check_camrun "$prefix" qemu-arm -L /usr/arm-linux-gnueabihf
remove_scratch "$root"

printf '================ packages\n%s\n%s\n' "$host_deb" "$armhf_deb"
