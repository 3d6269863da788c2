#!/usr/bin/env bash
# Compiles the board's reference device tree (examples/board/devicetree/: the FPGA's overlay and a fragment per
# bus) with dtc, every warning an error, applies it to the kernel bench's SoC (tests/kernel/bench-soc.dts) with
# fdtoverlay and checks that the merged tree holds each node the plug-in, regbridge and tempprobe need.
#   devicetree.sh OUTDIR    writes OUTDIR/board.dtb, the tree the kernel bench boots
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$1"
mkdir -p "$out"
# An overlay's nodes inherit their interrupt parent and cells from the tree they are applied to.
overlay_checks=(-W no-interrupts_property -W no-avoid_unnecessary_addr_size)
compile() {
  local warnings
  warnings="$(dtc "$@" 2>&1 >/dev/null)" || { echo "$warnings" >&2; return 1; }
  [[ -z "$warnings" ]] || { echo "devicetree: warnings are errors here:" >&2; echo "$warnings" >&2; return 1; }
}
compile -@ -I dts -O dtb -o "$out/soc.dtb" "$root/tests/kernel/bench-soc.dts" -W no-interrupt_provider
fragments=()
for source in "$root"/examples/board/devicetree/*.dts; do
  name="${source##*/}"
  compile "${overlay_checks[@]}" -@ -I dts -O dtb -o "$out/${name%.dts}.dtbo" "$source"
  fragments+=("$out/${name%.dts}.dtbo")
done
fdtoverlay -i "$out/soc.dtb" -o "$out/board.dtb" "${fragments[@]}"

# expect NODE PROPERTY VALUE [FDTGET-TYPE]: the merged tree's property, as fdtget prints it (-tx: hexadecimal).
failed=0
expect() {
  local got
  got="$(fdtget ${4:+"$4"} "$out/board.dtb" "$1" "$2" 2>&1)" || true
  if [[ "$got" == "$3" ]]; then echo "ok $1 $2: $3"; else
    echo "FAIL $1 $2: expected '$3', got '$got'"
    failed=1
  fi
}
expect /fpga-cores@ff200000/pwm@11000 compatible hirescam,frame-pwm   # uio_pdrv_genirq's of_id; UIO name "pwm"
expect /fpga-cores@ff200000 ranges "0 ff200000 20000" -tx             # the cores from 0xff200000
expect /reserved-memory/bad-pixel-map@12000000 reg "12000000 1000000" -tx
expect /reserved-memory/bad-pixel-map@12000000 no-map ""
expect /spi/sensor@0 reg 0                                              # /dev/spidev0.0
expect /spi/fpga-bridge@1 reg 1                                         # /dev/spidev0.1
expect /i2c/adc@49 status disabled                                      # i2c-dev's, not ads7828's
expect /i2c/temperature-sensor@4a status disabled                       # i2c-dev's, not lm75's
expect /gpio-sim/bank gpio-line-names "TRIGGER_IN XRESET MCLK_ENABLE"
expect /aliases spi0 /spi
expect /aliases i2c1 /i2c
exit $failed
