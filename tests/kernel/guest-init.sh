#!/bin/busybox sh
# The kernel bench's guest: /init of its initramfs. Loads the modules, mounts the host's armhf userland and the
# project's tree (read-only, written through a RAM overlay), then runs every check and prints one "@@" line each.
# Parameters come from the kernel's command line: bench.root=PATH (the tree's path on the host), bench.label=TEXT.
/bin/busybox mkdir -p /usr/bin /usr/sbin
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
mount -t configfs configfs /sys/kernel/config 2>/dev/null

for word in $(cat /proc/cmdline); do
  case "$word" in
    bench.root=*) tree="${word#bench.root=}" ;;
    bench.label=*) label="${word#bench.label=}" ;;
  esac
done

say() { echo "@@ $*"; }
# own_limit LOG: the Debian 12 library whose own 32-bit time failed every failing case of a test program's log
# (EOVERFLOW, "Value too large for defined data type"), or nothing when any failure is another.
own_limit() {
  local failures overflows
  failures=$(grep -c 'Failure$' "$1")
  overflows=$(grep -c 'filesystem error: .*Value too large for defined data type' "$1")
  if [ "$failures" -gt 0 ] && [ "$failures" = "$overflows" ]; then
    echo "libstdc++6's std::filesystem (Debian 12's, 32-bit time: its own stat fails with EOVERFLOW on files made past 2038), in the fixtures of all $failures failing tests"
  elif grep -q 'OSError: \[Errno 75\] Value too large for defined data type' "$1"; then
    echo "libpython3.11 (Debian 12's, 32-bit time: its time.time() fails with EOVERFLOW past 2038)"
  fi
}
failures=0
# check NAME DETAIL COMMAND...: one line, ok when the command succeeds.
check() {
  local name="$1" detail="$2"
  shift 2
  if "$@" >/tmp/check.out 2>&1; then say "ok $name: $detail"; else
    say "FAIL $name: $detail; got: $(tr '\n' ' ' </tmp/check.out | cut -c1-300)"
    failures=$((failures + 1))
  fi
}
# probe ...: the probe program's own lines, "@@"-marked; its failures counted.
probe() {
  "$build/tests/kernel/kernel_guest_probe" "$@" >/tmp/probe.out 2>/tmp/probe.err
  sed 's/^/@@ /' /tmp/probe.out
  failures=$((failures + $(grep -c '^FAIL' /tmp/probe.out)))
}

# load LIST: modules in dependency order, with the board's parameters.
load() {
  while read -r module parameters; do
    insmod "/modules/$module" $parameters || say "FAIL module $module: insmod failed"
  done <"/modules/$1"
}

# The host's files first: the armhf userland and the tree.
load shares
mkdir -p /usr /host-tree /tmp/upper /tmp/work "$tree"
options=trans=virtio,version=9p2000.L,msize=262144,cache=loose,ro
mount -t 9p -o "$options" usr /usr
mount -t 9p -o "$options" tree /host-tree
mount -t overlay overlay -o lowerdir=/host-tree,upperdir=/tmp/upper,workdir=/tmp/work "$tree"
ln -s usr/lib /lib
. /bench-tests.sh   # written by the bench: build (the armhf build's path) and start_tests

# The clock from the RTC (qemu's -rtc base) before the board's devices appear, so that their nodes are made at
# that time too; the kernel set it at boot only before 2038.
probe setclock "$(cat /sys/class/rtc/rtc0/since_epoch)"
load board

# busybox (Debian 12's, 32-bit time) reads no clock past 2038: durations come from the uptime, the date from the
# probe (64-bit time).
uptime_seconds() { cut -d. -f1 /proc/uptime; }
started=$(uptime_seconds)
case "$label" in after-2038) after=2147483648 ;; *) after=0 ;; esac
probe clock "$after"

# The users of a board: root, and a member of the i2c group given the bus as a board's udev rule would.
echo 'root:x:0:0:root:/:/bin/sh' >/etc/passwd
echo 'probe:x:1000:1000:probe:/tmp:/bin/sh' >>/etc/passwd
printf 'root:x:0:\ni2c:x:998:probe\nprobe:x:1000:\n' >/etc/group

# --- Each node of the board's device tree gives the device the plug-in expects, by name.
for spi in spi0.0 spi0.1; do
  echo spidev >"/sys/bus/spi/devices/$spi/driver_override"
  echo "$spi" >/sys/bus/spi/drivers/spidev/bind
done
probe node "tree.spidev sensor" /dev/spidev0.0 c
probe node "tree.spidev bridge" /dev/spidev0.1 c
probe node "tree.i2c bus 1" /dev/i2c-1 c
probe node "tree.i2c converter left to i2c-dev" /sys/bus/i2c/devices/1-0049/driver absent
probe node "tree.i2c temperature sensor left to i2c-dev" /sys/bus/i2c/devices/1-004a/driver absent
uio=""
for number in 0 1 2 3 4 5 6 7; do   # no glob: busybox's own lstat fails on sysfs past 2038
  [ "$(cat /sys/class/uio/uio$number/name 2>/dev/null)" = pwm ] && uio=/sys/class/uio/uio$number
done
check "tree.uio named pwm" "over 0xff211000" sh -c "test -n '$uio' && test \"\$(cat $uio/maps/map0/addr)\" = 0xff211000"
probe node "tree.uio device" "/dev/${uio##*/}" c
probe node "tree.reserved memory for the bad-pixel map" /proc/device-tree/reserved-memory/bad-pixel-map@12000000 d

# --- GPIO lines through the platform's Linux backend (libgpiod) on gpio-sim.
probe gpio /sys/devices/platform/gpio-sim/gpiochip0/sim_gpio0   # gpio-sim's drive of the trigger line
gpio_limit="$(grep '^LIMIT gpio.find' /tmp/probe.out)"

# --- /dev/mem: the core window over reserved memory, and strict /dev/mem's refusals, each with its message.
probe window "devmem.window over reserved memory (0xff211000)" 0xff211000 mapped
probe window "devmem.system RAM refused (0x48000000)" 0x48000000 refused
check "devmem.system RAM message" "names system RAM and reserved-memory" \
  grep -q "system RAM.*reserved-memory" /tmp/probe.err
probe window "devmem.claimed range refused (0x09000000, pl011)" 0x09000000 refused
check "devmem.claimed range message" "names the claiming driver and iomem=relaxed" \
  sh -c 'grep -q "claimed.*pl011.*iomem=relaxed" /tmp/probe.err'
"$build/tests/kernel/kernel_guest_probe" touch 0x0b000000 >/tmp/touch.out 2>&1
status=$?
check "devmem.bus error on an empty range" "status 3 and the bridge message" \
  sh -c "test $status = 3 && grep -q 'bus error on an FPGA register access' /tmp/touch.out"

# --- spidev's transfer ioctl through spi-gpio, and regbridge over it.
probe spidev /dev/spidev0.0
check "spidev.regbridge read" "regbridge -d /dev/spidev0.1 0x10 over spi-gpio" \
  sh -c "'$build/tools/regbridge/regbridge' -d /dev/spidev0.1 0x10 | grep -qx 'Read 0x[0-9A-F]\{8\} from 0x00000010'"

# --- The plug-in on the booted board: camrun constructs it and finds every device node and line by name.
echo fpgaVersion >/tmp/probe.cams
(cd "$tree/examples/board" && "$build/tools/camrun/camrun" -p "$build/libhirescam/libhirescam.so.0" /tmp/probe.cams) \
  >/tmp/camrun.out 2>&1
status=$?
if [ $status != 0 ] && [ -n "$gpio_limit" ] && grep -q 'GPIO line' /tmp/camrun.out; then
  say "LIMIT plugin.camrun finds every device: its GPIO lines go through the same libgpiod (see gpio.find)"
else
  check "plugin.camrun finds every device" "camrun status 0, no device reported missing" \
    sh -c "test $status = 0 && ! grep -q 'camrun: cannot\|camrun: no GPIO' /tmp/camrun.out || { cat /tmp/camrun.out; false; }"
fi

# --- tempprobe against i2c-stub at 0x4a.
stub=""
for adapter in /sys/class/i2c-adapter/i2c-*; do
  [ "$(cat "$adapter/name")" = "SMBus stub driver" ] && stub="${adapter##*-}"
done
tempprobe="$build/tools/tempprobe/tempprobe"
for case in "0x0019 25.00000" "0x00e7 -25.00000" "0xf07f 127.93750" "0x8000 0.50000"; do
  word="${case% *}" celsius="${case#* }"
  i2cset -y "$stub" 0x4a 0 "$word" w
  check "tempprobe.word $word" "temperature is $celsius C" \
    sh -c "'$tempprobe' -b $stub | grep -qx 'temperature is $celsius C'"
done
check "tempprobe.non-root refused" "Permission denied while the bus is root's alone" \
  sh -c "su -s /bin/sh probe -c \"'$tempprobe' -b $stub\" 2>&1 | grep -q 'tcI2CDevice::Open:/dev/i2c-$stub:: Permission denied'"
probe grant "/dev/i2c-$stub" 998 660
check "tempprobe.non-root in group i2c" "reads the temperature" \
  sh -c "su -s /bin/sh probe -c \"'$tempprobe' -b $stub\" | grep -q '^temperature is'"
echo lm75 0x4a >"/sys/class/i2c-adapter/i2c-$stub/new_device"
check "tempprobe.lm75 bound: EBUSY" "Device or resource busy named" \
  sh -c "'$tempprobe' -b $stub 2>&1 | grep -q 'Device or resource busy'"
echo 0x4a >"/sys/class/i2c-adapter/i2c-$stub/delete_device"

# Then the test programs, all at once: one of them (python.import) opens the board, so not beside the checks.
start_tests
wait
for status in /tmp/*.status; do
  name="${status##*/}" name="${name%.status}"
  limit="$(own_limit "/tmp/$name.log")"
  if [ "$(cat "$status")" = 0 ]; then say "ok test $name: $(tail -n 1 "/tmp/$name.log")"
  elif [ -n "$limit" ]; then say "LIMIT test $name: $limit"; else
    say "FAIL test $name: status $(cat "$status"): $( (grep -m 3 FAILED "/tmp/$name.log" || tail -n 3 "/tmp/$name.log") | tr '\n' ' ')"
    grep -A 6 -m 4 'Failure$' "/tmp/$name.log" | head -n 30 | sed 's/^/@@ | /'
    failures=$((failures + 1))
  fi
done
say "done $label: $failures failed, $(( $(uptime_seconds) - started )) s in the guest"
poweroff -f
