#!/usr/bin/env bash
# Boots Debian's armhf kernel under qemu-system-arm with the board's device tree and runs, in the guest, the checks
# of the board's Linux side on the armhf build (tempprobe, GPIO lines, /dev/mem, UIO, spidev, every test program),
# once with today's clock and once past 2038, both guests at once. One line per check, a summary, time per part.
#   kernel-bench.sh     ARMHF_BUILD (default build-armhf) must hold a built armhf tree
# Debian's packages only: the kernel image and busybox are downloaded and unpacked (not installed); the three
# modules the image lacks are built from linux-source against the image's config and Module.symvers. All of it is
# cached in HIRESCAM_KERNEL_CACHE (default /var/cache/hirescam-kernel-bench), so a second run boots at once.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ROOT"
for tool in qemu-system-arm:qemu-system-arm dtc:device-tree-compiler fdtoverlay:device-tree-compiler \
            fdtget:device-tree-compiler depmod:kmod cpio:cpio flex:flex bison:bison xz:xz-utils \
            arm-linux-gnueabihf-gcc:gcc-arm-linux-gnueabihf; do
  need "${tool%%:*}" "${tool#*:}"
done
build="$(cd "${ARMHF_BUILD:-build-armhf}" && pwd)"
[[ -x "$build/tests/kernel/kernel_guest_probe" ]] || { echo "kernel-bench: no armhf build in $build" >&2; exit 2; }
cache="${HIRESCAM_KERNEL_CACHE:-/var/cache/hirescam-kernel-bench}"
work="$build/kernel-bench"
rm -rf "$work" && mkdir -p "$work" "$cache"

part_start=$SECONDS parts=()
part_done() { parts+=("$(printf '%4d s  %s' $((SECONDS - part_start)) "$1")"); part_start=$SECONDS; }

# --- 1. Kernel, busybox and modules, cached per version of linux-source (the image is taken at the same version).
tarball="$(find /usr/src -maxdepth 1 -name 'linux-source-*.tar.xz' | sort -V | tail -n 1)"
[[ -n "$tarball" ]] || { echo "kernel-bench: no /usr/src/linux-source-*.tar.xz: apt-get install linux-source" >&2; exit 127; }
source_name="$(basename "$tarball" .tar.xz)"   # linux-source-6.1: the package and the tarball's top directory
version="$(dpkg-query -W -f='${Version}' "$source_name")"
kernel="$cache/$version"
exec 9>"$cache/lock"
flock 9   # one preparer at a time; the others then find it done
if [[ ! -e "$kernel/ready" ]]; then
  echo "kernel-bench: preparing Debian's armhf kernel $version in $kernel (once)"
  rm -rf "$kernel" && mkdir -p "$kernel/debs"
  abi="$(apt-cache show "linux-image-armmp:armhf=$version" | sed -n 's/^Depends: \(linux-image-[^ ,]*\).*/\1/p' | head -1)"
  [[ -n "$abi" ]] || { echo "kernel-bench: no linux-image-armmp:armhf $version in apt's lists" >&2; exit 1; }
  (cd "$kernel/debs" && apt-get download -q "$abi:armhf=$version" "${abi/image/headers}:armhf=$version" \
                          busybox-static:armhf 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
  dpkg-deb -x "$kernel/debs/$abi"_*.deb "$kernel/image"
  # Debian 13's image has its modules in usr/lib/modules, 12's in lib/modules: lib is usr/lib there, as on a
  # merged-/usr system, so that one path serves both.
  [[ -e "$kernel/image/lib" ]] || ln -s usr/lib "$kernel/image/lib"
  dpkg-deb --fsys-tarfile "$kernel/debs/${abi/image/headers}"_*.deb |
    tar -x -C "$kernel" --wildcards --strip-components=4 './usr/src/*/Module.symvers'
  dpkg-deb -x "$kernel/debs"/busybox-static_*.deb "$kernel/busybox"
  release="${abi#linux-image-}"
  source_tree="$kernel/linux-source"
  mkdir -p "$source_tree"
  # Without the documentation, except the Kconfig file that the configuration reads.
  tar -xf "$tarball" -C "$source_tree" --strip-components=1 --exclude="$source_name/Documentation/[!K]*"
  # The image's configuration and release name; unsigned modules (the image does not force signatures).
  cp "$kernel/image/boot/config-$release" "$source_tree/.config"
  cp "$kernel/Module.symvers" "$source_tree/"
  # The image's release as the source's version fields: 6.1.0-58-armmp (Debian 12: its ABI name, not the source's
  # sublevel) or 6.12.117+deb13-armmp (Debian 13) is VERSION.PATCHLEVEL.SUBLEVEL, then EXTRAVERSION.
  [[ "$release" =~ ^[0-9]+\.[0-9]+\.([0-9]+)(.*)$ ]] ||
    { echo "kernel-bench: kernel release $release is not VERSION.PATCHLEVEL.SUBLEVEL..." >&2; exit 1; }
  sed -i "s/^SUBLEVEL = .*/SUBLEVEL = ${BASH_REMATCH[1]}/; s/^EXTRAVERSION =.*/EXTRAVERSION = ${BASH_REMATCH[2]}/" \
    "$source_tree/Makefile"
  "$source_tree/scripts/config" --file "$source_tree/.config" --disable MODULE_SIG
  make_kernel=(make -s -C "$source_tree" ARCH=arm CROSS_COMPILE=arm-linux-gnueabihf- -j"$JOBS")
  "${make_kernel[@]}" olddefconfig modules_prepare
  [[ "$(cat "$source_tree/include/config/kernel.release")" == "$release" ]] ||
    { echo "kernel-bench: modules would be built for $(cat "$source_tree/include/config/kernel.release")" >&2; exit 1; }
  modules="$kernel/module-build"
  mkdir -p "$modules"
  cp "$source_tree/drivers/i2c/i2c-stub.c" "$source_tree/drivers/uio/uio_pdrv_genirq.c" "$modules/"
  cp "$source_tree/drivers/gpio/gpio-sim.c" "$modules/gpio-sim-main.c"
  # gpio-sim needs the interrupt simulator, which the image leaves out: built into the module, with the one call
  # to a symbol the image does not export replaced by its exported equivalent.
  sed 's/handle_simple_irq(irq_to_desc(irqnum));/generic_handle_irq(irqnum);/' \
    "$source_tree/kernel/irq/irq_sim.c" >"$modules/irq_sim.c"
  printf '%s\n' 'obj-m := i2c-stub.o gpio-sim.o uio_pdrv_genirq.o' 'gpio-sim-y := gpio-sim-main.o irq_sim.o' \
    'ccflags-y := -I$(srctree)/drivers/gpio' >"$modules/Kbuild"
  "${make_kernel[@]}" M="$modules" modules
  cp "$modules"/*.ko "$kernel/image/lib/modules/$release/kernel/"
  depmod -b "$kernel/image" "$release"
  echo "$release" >"$kernel/release"
  rm -rf "$source_tree" "$modules"   # 1.3 GB of sources: the modules are what is kept
  touch "$kernel/ready"
fi
flock -u 9
release="$(cat "$kernel/release")"
part_done "kernel image, busybox and modules ($version, $kernel)"

# --- 2. The device tree: the bench's SoC with the board's overlay and bus fragments applied, each node checked.
bash tests/kernel/devicetree.sh "$work" | sed 's/^/devicetree: /'
part_done "device tree (tests/kernel/devicetree.sh: examples/board/devicetree/*.dts on tests/kernel/bench-soc.dts)"

# --- 3. The initramfs: busybox, the modules in dependency order, the checks and the test programs' list.
initramfs="$work/initramfs"
mkdir -p "$initramfs"/{bin,modules,proc,sys,dev,tmp,etc}
# bin/busybox in Debian 12's package, usr/bin/busybox in 13's.
cp "$(find "$kernel/busybox" -path '*bin/busybox' -type f | head -n 1)" "$initramfs/bin/"
install -m 755 tests/kernel/guest-init.sh "$initramfs/init"
modules_dir="$kernel/image/lib/modules/$release"
declare -A loaded=()
# load LIST MODULE [PARAMETERS]: the module after its dependencies, each once, into the initramfs's load list.
# Debian 13's modules are xz-compressed (NAME.ko.xz), 12's are not: each goes into the initramfs as NAME.ko.
load() {
  local list="$1" path
  if ! path="$(grep -E "(^|/)$2\.ko(\.xz)?:" "$modules_dir/modules.dep")"; then
    # Built into this kernel: nothing to load.
    ! grep -qE "(^|/)$2\.ko\$" "$modules_dir/modules.builtin" || return 0
    echo "kernel-bench: no module $2" >&2; exit 1
  fi
  local module="${path%%:*}" dependencies="${path#*:}"
  for dependency in $dependencies; do
    dependency="${dependency##*/}"
    dependency="${dependency%.xz}"
    load "$list" "${dependency%.ko}"
  done
  [[ -z "${loaded[$module]:-}" ]] || return 0
  loaded[$module]=1
  local name="${module##*/}"
  if [[ "$name" == *.xz ]]; then
    name="${name%.xz}"
    xz -dc "$modules_dir/$module" >"$initramfs/modules/$name"
  else
    cp "$modules_dir/$module" "$initramfs/modules/"
  fi
  echo "$name ${*:3}" >>"$initramfs/modules/$list"
}
# The 9p shares of the host's files, then the board's devices.
for module in virtio_mmio 9pnet_virtio 9p overlay; do load shares "$module"; done
for module in configfs i2c-dev lm75 uio gpio-sim; do load board "$module"; done
load board i2c-stub chip_addr=0x4a
load board uio_pdrv_genirq of_id=hirescam,frame-pwm
# Every test program of the armhf build, from ctest's own list (its commands without the qemu-arm prefix).
ctest --test-dir "$build" --show-only=json-v1 | /usr/bin/python3 -c '
import json, shlex, sys
build = sys.argv[1]
print("build=" + shlex.quote(build))
print("start_tests() {")
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command", [])
    if len(command) < 6 or not command[0].endswith("qemu-arm") or not command[5].startswith(build + "/"):
        continue
    if "/tests/" not in command[5] and "/python/" not in command[5]:
        continue   # the tools run on their own checks above; these are the test programs
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    environment = " ".join(shlex.quote(e) for e in properties.get("ENVIRONMENT", []))
    name = test["name"]
    print("  (cd %s && env %s %s >/tmp/%s.log 2>&1; echo $? >/tmp/%s.status) &" % (
        shlex.quote(properties.get("WORKING_DIRECTORY", build)), environment,
        " ".join(shlex.quote(c) for c in command[5:]), name, name))
print("}")
' "$build" >"$initramfs/bench-tests.sh"
(cd "$initramfs" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.gz"
part_done "initramfs ($(grep -c '&$' "$initramfs/bench-tests.sh") test programs)"

# --- 4. Two boots at once: today's clock, and past 2038 (the RTC that the guest sets its clock from).
# Two processors at least: with one, gpio-sim's edge events and a test's timed wait came late.
cpus=$(( $(nproc) / 2 > 4 ? 4 : ($(nproc) / 2 < 2 ? 2 : $(nproc) / 2) ))
boot() {
  local label="$1" rtc="$2"
  timeout 600 qemu-system-arm -M virt-7.2 -cpu cortex-a15 -smp "$cpus" -m 3G -nographic -nic none -no-reboot \
    -rtc "base=$rtc" -kernel "$kernel/image/boot/vmlinuz-$release" -initrd "$work/initramfs.gz" \
    -dtb "$work/board.dtb" -append "console=ttyAMA0 quiet panic=-1 bench.root=$ROOT bench.label=$label" \
    -fsdev "local,id=usr,path=/usr,security_model=none,readonly=on" -device virtio-9p-device,fsdev=usr,mount_tag=usr \
    -fsdev "local,id=tree,path=$ROOT,security_model=none,readonly=on" \
    -device virtio-9p-device,fsdev=tree,mount_tag=tree </dev/null >"$work/console-$label.log" 2>&1
}
boot now utc &
now_pid=$!
boot after-2038 2040-02-29T12:00:00 &
after_pid=$!
wait $now_pid || true
wait $after_pid || true
part_done "two boots at once, ${cpus} processors each (consoles: $work/console-*.log)"

# --- The report: one line per check, then the summary.
status=0
for label in now after-2038; do
  log="$work/console-$label.log"
  echo "---- $label"
  sed -n 's/\r$//; s/^@@ //p' "$log"
  grep -q "^@@ done $label: 0 failed" "$log" || status=1
  grep -q "^@@ done $label" "$log" || echo "FAIL $label: the guest did not finish (see $log)"
done
echo "---- summary"
for label in now after-2038; do
  log="$work/console-$label.log"
  printf '%s: %d ok, %d failed, %d at a Debian 12 library'"'"'s own limit\n' "$label" \
    "$(grep -c '^@@ ok ' "$log")" "$(grep -c '^@@ FAIL ' "$log")" "$(grep -c '^@@ LIMIT ' "$log")"
done
printf '%s\n' "time per part:" "${parts[@]}"
exit $status
