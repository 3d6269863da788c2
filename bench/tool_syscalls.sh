#!/usr/bin/env bash
# Counts the system calls regbridge and tempprobe make on their device nodes, with strace on the built programs,
# and the calls of the whole process beside them. No hardware is needed: a plain file stands in for each node
# and strace answers every ioctl on it with success (so the bridge returns no data and regbridge ends with its
# unconfirmed status, which does not matter here). Fails when a device count differs from the least the tools
# need, or when a whole process makes more calls than i2cget (i2c-tools) makes on the same emulated node: its
# start-up, the open and the adapter's capability query, where it stops because the emulation answers no
# capabilities. That is less than its whole read, so the tools are held to a lean start, measured here rather than
# written down.
# Usage: bench/tool_syscalls.sh [BUILD_DIR]   (default: build; needs strace and i2c-tools)
set -euo pipefail
build="${1:-build}"
regbridge="$build/tools/regbridge/regbridge"
tempprobe="$build/tools/tempprobe/tempprobe"
for tool in strace i2cget; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (bash scripts/install-deps.sh)" >&2; exit 2; }
done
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

# whole NAME BUDGET STRACE_ARGS... -- COMMAND...: counts every call of the process, under the same emulation.
whole() {
  local name="$1" budget="$2"; shift 2
  local options=()
  while [[ "$1" != "--" ]]; do options+=("$1"); shift; done
  shift
  strace -f -qq -o "$work/whole.log" "${options[@]}" "$@" >/dev/null 2>&1 || true
  local total failing
  total="$(grep -cv -e '^[0-9]* *+++ exited' -e '^+++ exited' "$work/whole.log")"
  failing="$(grep -c ' = -1 ' "$work/whole.log" || true)"
  printf '%-34s %s calls of the whole process (%s failing)\n' "" "$total" "$failing"
  whole_total="$total"
  if [[ -n "$budget" && "$total" -gt "$budget" ]]; then
    echo "  $name makes $total calls, more than the $budget of a lean start" >&2
    failed=1
  fi
}
# The number of the process's openat call that opens NODE (1 for the first), so that only that one is answered.
open_number() {
  local node="$1"; shift
  strace -f -qq -e trace=openat -o "$work/opens.log" "$@" >/dev/null 2>&1 || true
  grep -n -- "\"$node\"" "$work/opens.log" | head -n 1 | cut -d: -f1
}

# The budget: i2cget on an emulated node, answered as tempprobe's is below.
touch "$work/i2c"
number="$(open_number /dev/i2c-4093 i2cget -y 4093 0x4a 0 w)"
printf '%-34s\n' "i2cget -y 4093 0x4a 0 w (the budget)"
whole i2cget "" -e "inject=openat:retval=3:when=$number" -e inject=ioctl:retval=0 -- \
  i2cget -y 4093 0x4a 0 w 3<>"$work/i2c"
budget="$whole_total"

# regbridge: every call that touches the node (-P follows the descriptor).
touch "$work/spidev"
strace -qq -o "$work/read.log" -P "$work/spidev" -e inject=ioctl:retval=0 \
  "$regbridge" -d "$work/spidev" 0x10 >/dev/null || true
report "regbridge read (one 32-bit word)" "$work/read.log" '^openat(=1' 'SPI_IOC_WR_MODE=1' 'SPI_IOC_RD_MODE=1' \
  'SPI_IOC_MESSAGE=2' '^ioctl(=4' '^close(=1'
whole regbridge "$budget" -e inject=ioctl:retval=0 -- "$regbridge" -d "$work/spidev" 0x10
strace -qq -o "$work/write.log" -P "$work/spidev" -e inject=ioctl:retval=0 \
  "$regbridge" -d "$work/spidev" 0x4 0x12345678 >/dev/null || true
report "regbridge write (one 32-bit word)" "$work/write.log" '^openat(=1' 'SPI_IOC_MESSAGE=2' '^ioctl(=4' '^close(=1'
whole regbridge "$budget" -e inject=ioctl:retval=0 -- "$regbridge" -d "$work/spidev" 0x4 0x12345678

# tempprobe opens a fixed node name: its open is answered with descriptor 3, which the shell holds on a file.
strace -qq -o "$work/temp.log" -P /dev/i2c-4093 -P "$work/i2c" -e inject=openat:retval=3 \
  -e inject=ioctl:retval=0 "$tempprobe" -b 4093 3<>"$work/i2c" >/dev/null || true
# I2C_SLAVE is request 0x0703, I2C_SMBUS 0x0720 (strace prints them as _IOC(_IOC_NONE, 0x7, 0x3 / 0x20, 0)).
report "tempprobe (one temperature)" "$work/temp.log" '^openat(=1' '0x7, 0x3, 0), 0x4a)=1' '0x7, 0x20, 0)=2' \
  '^ioctl(=3' '^close(=1'
number="$(open_number /dev/i2c-4093 "$tempprobe" -b 4093)"
whole tempprobe "$budget" -e "inject=openat:retval=3:when=$number" -e inject=ioctl:retval=0 -- \
  "$tempprobe" -b 4093 3<>"$work/i2c"

exit "$failed"
