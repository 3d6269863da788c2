#!/usr/bin/python3
"""Reads camsim's traces of one script with the viewers' own readers and compares them with camsim's history.

Usage: check_trace_readers.py WORK_DIR CAMSIM PLUGIN BOARD_DIR SCRIPT [CAMSIM_OPTION...]

Runs SCRIPT under camsim twice, traced from its start once in each form (vectors for GTKWave, bits for sigrok and
PulseView) and ending with `history` of every signal. The vectors trace goes through GTKWave's own reader and
writer (vcd2fst, then fst2vcd), the bits trace through libsigrok's (sigrok-cli -I vcd -O csv). Each signal as the
reader gives it back must start from one value and then change in the same microseconds to the same values as
camsim's history says, a value that is written again unchanged left out: the strobes (SPI_FRAME, ADC_CONVERSION,
FPGA_WRITE) keep such repeated events. Exits 1 naming the first signal that differs, 2 when a tool is missing.

libsigrok turns a trace into samples at its timescale, 10^9 a second at 1 ns, which takes it minutes for a bring-up
of 0.3 s; so it reads with its option compress=2 (PulseView's import offers it too), which shortens each stretch
without a change to 2 ns and keeps the changes 1 ns apart as they are. It writes one CSV row per sample (its VCD
output holds at most 94 channels, and its CSV time column stays 0 in 0.5.2), and each sample where a channel
changes is mapped back to the trace's timestamp it came from.
"""
import os
import re
import shutil
import subprocess
import sys

COMPRESS_NS = 2
TOOLS = {
    "vcd2fst": "gtkwave",
    "fst2vcd": "gtkwave",
    "sigrok-cli": "sigrok-cli",
}


def read_vcd(path, times=None):
    """Width and changes (time in ns, value) of each variable by name, from any VCD writer; its timestamps are
    appended to times."""
    with open(path) as vcd:
        tokens = vcd.read().split()
    variables, changes, unit_ns, time, index = {}, {}, 1, 0, 0
    times = [] if times is None else times
    scale = {"s": 10**9, "ms": 10**6, "us": 10**3, "ns": 1}
    while index < len(tokens):
        token = tokens[index]
        if token == "$timescale":
            text = "".join(tokens[index + 1:tokens.index("$end", index)])
            number, unit = re.fullmatch(r"(\d+)(\w+)", text).groups()
            unit_ns = int(number) * scale[unit]
            index = tokens.index("$end", index)
        elif token == "$var":
            end = tokens.index("$end", index)
            width, code, name = int(tokens[index + 2]), tokens[index + 3], tokens[index + 4]
            variables[code] = (name, width)
            changes[code] = []
            index = end
        elif token.startswith("$") and token not in ("$dumpvars", "$end"):
            index = tokens.index("$end", index)  # $scope, $version, $comment and the like: no values
        elif token.startswith("#"):
            time = int(token[1:]) * unit_ns
            times.append(time)
        elif token[0] in "bB":
            changes[tokens[index + 1]].append((time, int(token[1:], 2)))
            index += 1
        elif token[0] in "01" and token[1:] in changes:
            changes[token[1:]].append((time, int(token[0])))
        index += 1
    return {name: (width, changes[code]) for code, (name, width) in variables.items()}


def assembled(variables):
    """Signals of the bits form (NAME[n] for each bit) put together again: changes at one time are one change."""
    bits, signals = {}, {}
    for name, (_, changes) in variables.items():
        match = re.fullmatch(r"(\w+)\[(\d+)\]", name)
        if match:
            bits.setdefault(match.group(1), []).append((int(match.group(2)), changes))
        else:
            signals[name] = variables[name]
    for name, parts in bits.items():
        events = sorted((time, bit, value) for bit, changes in parts for time, value in changes)
        value, merged = 0, []
        for time, bit, level in events:
            value = (value & ~(1 << bit)) | (level << bit)
            if merged and merged[-1][0] == time:
                merged[-1] = (time, value)
            else:
                merged.append((time, value))
        signals[name] = (len(parts), merged)
    return signals


def sigrok(trace):
    """The bits trace as sigrok-cli reads it: each channel's changes, the samples mapped back to the timestamps of
    the trace they came from."""
    times = []
    read_vcd(trace, times)
    timestamp, previous, sample = {}, times[0], 0
    for time in times:
        sample += min(time - previous, COMPRESS_NS)
        timestamp[sample] = time
        previous = time
    run = subprocess.run(["sigrok-cli", "-I", f"vcd:compress={COMPRESS_NS}", "-i", trace,
                          "-O", "csv:label=channel:header=false"], check=True, capture_output=True, text=True)
    rows = [line.split(",") for line in run.stdout.splitlines() if not line.startswith("META ")]
    names, rows = rows[0], rows[1:]
    if len(rows) != sample:
        sys.exit(f"sigrok-cli: {len(rows)} samples, the trace's timestamps make {sample}")
    variables = {name: (1, [(0, int(level))]) for name, level in zip(names, rows[0])}
    for number in range(1, len(rows)):
        for name, level, before in zip(names, rows[number], rows[number - 1]):
            if level != before:
                if number not in timestamp:
                    sys.exit(f"sigrok-cli: {name} changes at sample {number}, which is no timestamp of the trace")
                variables[name][1].append((timestamp[number], int(level)))
    return variables


def camsim(args, script, trace_line, names):
    """Runs the script traced by trace_line, then asks the history of each name; the history per name."""
    lines = [trace_line] + open(script).read().splitlines() + ["history " + name for name in names]
    run = subprocess.run(args, input="\n".join(lines) + "\n", capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"camsim exited {run.returncode}:\n{run.stdout[-2000:]}{run.stderr[-2000:]}")
    history = {}
    for line in run.stdout.splitlines():
        if line.startswith("= history "):
            words = line.split()[2:]
            history[words[0]] = [(int(t), int(v, 0)) for t, v in (word.split(":") for word in words[1:])]
    return history


def compare(form, signals, history):
    """Each signal: one value at the start, then the history's changes, repeated values left out."""
    for name, changes in sorted(history.items()):
        if name not in signals:
            sys.exit(f"{form}: the reader lost the signal {name}")
        _, read = signals[name]
        if not read or read[0][0] != 0:
            sys.exit(f"{form}: {name} has no value at 0")
        shown, expected = read[0][1], []
        for time_us, value in changes:
            if value != shown:
                expected.append((time_us, value))
                shown = value
        got = [(time // 1000, value) for time, value in read[1:]]
        if got != expected:
            sys.exit(f"{form}: {name} read back as {got[:12]}..., camsim's history gives {expected[:12]}...")
    print(f"{form}: {len(history)} signals, {sum(len(c) for c in history.values())} changes in history, all read back")


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    work, camsim_path, plugin, board, script = sys.argv[1:6]
    for tool, package in TOOLS.items():
        if shutil.which(tool) is None:
            print(f"check_trace_readers: {tool} is missing; install Debian's {package} (scripts/install-deps.sh)")
            sys.exit(2)
    os.makedirs(work, exist_ok=True)
    base = os.path.join(os.path.abspath(work), os.path.splitext(os.path.basename(script))[0])
    args = [camsim_path] + sys.argv[6:] + ["-C", board, plugin, "-"]
    probe = base + ".names.vcd"
    camsim(args, os.devnull, "trace " + probe, [])
    names = list(read_vcd(probe))

    history = camsim(args, script, f"trace {base}.vcd", names)
    subprocess.run(["vcd2fst", "-v", base + ".vcd", "-f", base + ".fst"], check=True, capture_output=True)
    with open(base + ".fst.vcd", "w") as out:
        subprocess.run(["fst2vcd", "-f", base + ".fst"], check=True, stdout=out)
    compare("GTKWave (vcd2fst, fst2vcd)", read_vcd(base + ".fst.vcd"), history)

    history = camsim(args, script, f"trace {base}.bits.vcd bits", names)
    compare("sigrok-cli (-I vcd -O csv)", assembled(sigrok(base + ".bits.vcd")), history)


if __name__ == "__main__":
    main()
