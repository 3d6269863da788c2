#!/usr/bin/env bash
# Counts the system calls regbridge and tempprobe make on their device nodes, with strace on the built programs.
# No hardware is needed: a plain file stands in for each node and strace answers every ioctl on it with success
# (so the bridge returns no data and regbridge ends with its unconfirmed status, which does not matter here).
# Fails when a count differs from the least the tools need.
# Usage: bench/tool_syscalls.sh [BUILD_DIR]   (default: build; needs strace: apt-get install strace)
set -euo pipefail
build="${1:-build}"
regbridge="$build/tools/regbridge/regbridge"
tempprobe="$build/tools/tempprobe/tempprobe"
command -v strace >/dev/null || { echo "strace is not installed (apt-get install strace)" >&2; exit 2; }
[[ -x "$regbridge" && -x "$tempprobe" ]] || { echo "build $build first (regbridge and tempprobe)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# report NAME LOG EXPECTED...: prints the calls of LOG by name and checks them against EXPECTED (name=count).
report() {
  local name="$1" log="$2"; shift 2
  printf '%-34s %s\n' "$name" "$(sed -E 's/^([a-z0-9_]+)\(.*/\1/' "$log" | sort | uniq -c | awk '{printf "%s=%s ", $2, $1}')"
  local expectation call want got
  for expectation in "$@"; do
    call="${expectation%=*}" want="${expectation#*=}"
    got="$(grep -c -- "$call" "$log" || true)"
    if [[ "$got" != "$want" ]]; then
      echo "  expected $want x $call, counted $got" >&2
      failed=1
    fi
  done
  local total; total="$(wc -l < "$log")"
  printf '%-34s %s device calls in all\n' "" "$total"
}

# regbridge: every call that touches the node (-P follows the descriptor).
touch "$work/spidev"
strace -qq -o "$work/read.log" -P "$work/spidev" -e inject=ioctl:retval=0 \
  "$regbridge" -d "$work/spidev" 0x10 >/dev/null || true
report "regbridge read (one 32-bit word)" "$work/read.log" '^openat(=1' 'SPI_IOC_WR_MODE=1' 'SPI_IOC_RD_MODE=1' \
  'SPI_IOC_MESSAGE=2' '^ioctl(=4' '^close(=1'
strace -qq -o "$work/write.log" -P "$work/spidev" -e inject=ioctl:retval=0 \
  "$regbridge" -d "$work/spidev" 0x4 0x12345678 >/dev/null || true
report "regbridge write (one 32-bit word)" "$work/write.log" '^openat(=1' 'SPI_IOC_MESSAGE=2' '^ioctl(=4' '^close(=1'

# tempprobe opens a fixed node name: its open is answered with descriptor 3, which the shell holds on a file.
touch "$work/i2c"
strace -qq -o "$work/temp.log" -P /dev/i2c-4093 -P "$work/i2c" -e inject=openat:retval=3 \
  -e inject=ioctl:retval=0 "$tempprobe" -b 4093 3<>"$work/i2c" >/dev/null || true
# I2C_SLAVE is request 0x0703, I2C_SMBUS 0x0720 (strace prints them as _IOC(_IOC_NONE, 0x7, 0x3 / 0x20, 0)).
report "tempprobe (one temperature)" "$work/temp.log" '^openat(=1' '0x7, 0x3, 0), 0x4a)=1' '0x7, 0x20, 0)=2' \
  '^ioctl(=3' '^close(=1'

exit "$failed"
