#!/usr/bin/python3
"""Draws the example board's bring-up as a timing diagram (PNG) from camsim's trace.

Usage: bringup-diagram.py BUILD_DIR PNG [VCD]

Runs camsim from BUILD_DIR on examples/board with examples/bringup.cams, tracing into VCD (a temporary file
unless given), reads the value change dump back and draws power-up, reset release, clock, supply check, register
script, PWM frame pulse and link training: the whole bring-up on the left, its last milliseconds on the right.
Fails when camsim fails or a stage is missing from the trace, so that a changed bring-up cannot leave a stale
picture behind.
"""
import os
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Rows from top to bottom: (signal, label, kind). A level is drawn as a step line, an event as a tick per rise of its
# strobe (the trace writes unchanged values once, so a register written twice alike shows only in its strobe).
ROWS = [
    ("XRESET", "XRESET", "level"),
    ("MCLK_ENABLE", "MCLK_ENABLE", "level"),
    ("ADC_CONVERSION", "ADS7828 conversions", "event"),
    ("SPI_FRAME", "SPI register frames", "event"),
    ("FPGA_WRITE", "FPGA register writes", "event"),
    ("FRAME_PULSE", "PWM frame pulse", "level"),
    ("PLL_LOCKED", "PLL locked", "level"),
    ("DPA_LOCK", "DPA lock (all lanes)", "level"),
    ("ALIGNED", "lanes aligned", "level"),
]
ALL_LANES = 0x0FFFFFFF


def read_vcd(path):
    """Initial values and changes per signal name, times in nanoseconds."""
    codes, initial, changes = {}, {}, {}
    time, in_dump = 0, False
    with open(path) as vcd:
        for line in vcd:
            words = line.split()
            if not words:
                continue
            if words[0] == "$var":
                codes[words[3]] = words[4]
                changes[words[4]] = []
            elif words[0] == "$dumpvars":
                in_dump = True
            elif words[0] == "$end":
                in_dump = False
            elif words[0].startswith("#"):
                time = int(words[0][1:])
            elif words[0][0] in "01" and len(words) == 1:
                record(codes[words[0][1:]], int(words[0][0]), time, in_dump, initial, changes)
            elif words[0].startswith("b"):
                record(codes[words[1]], int(words[0][1:], 2), time, in_dump, initial, changes)
    return initial, changes


def record(name, value, time, in_dump, initial, changes):
    if in_dump:
        initial[name] = value
    else:
        changes[name].append((time, value))


def level_steps(name, initial, changes, end):
    value = initial[name]
    if name == "DPA_LOCK":
        value = int(value == ALL_LANES)
    times, values = [0.0], [value]
    for time, new in changes[name]:
        if name == "DPA_LOCK":
            new = int(new == ALL_LANES)
        times.append(time / 1e6)
        values.append(new)
    times.append(end)
    values.append(values[-1])
    return times, values


def draw(axes, initial, changes, start, end):
    for row, (name, _, kind) in enumerate(ROWS):
        base = (len(ROWS) - 1 - row) * 1.5
        if kind == "level":
            times, values = level_steps(name, initial, changes, end)
            axes.step(times, [base + 0.8 * v for v in values], where="post", linewidth=1.2)
        else:
            ticks = [time / 1e6 for time, value in changes[name] if value == 1 and start <= time / 1e6 <= end]
            axes.vlines(ticks, base, base + 0.8, linewidth=0.6)
    axes.set_xlim(start, end)
    axes.set_xlabel("virtual time (ms)")
    axes.grid(axis="x", linestyle=":", linewidth=0.5)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    build, png = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as scratch:
        vcd = os.path.abspath(sys.argv[3] if len(sys.argv) == 4 else os.path.join(scratch, "bringup.vcd"))
        with open(os.path.join(ROOT, "examples", "bringup.cams")) as script:
            commands = "trace " + vcd + "\n" + script.read()
        camsim = [os.path.join(build, "tools", "camsim", "camsim"), "-C", os.path.join(ROOT, "examples", "board"),
                  os.path.join(build, "libhirescam", "libhirescam.so.0"), "-"]
        run = subprocess.run(camsim, input=commands, text=True, capture_output=True)
        if run.returncode != 0:
            sys.exit("bringup-diagram: camsim failed (%d):\n%s%s" % (run.returncode, run.stdout, run.stderr))
        initial, changes = read_vcd(vcd)
    for name, _, _ in ROWS:
        if not changes.get(name):
            sys.exit("bringup-diagram: the trace has no change of " + name)
    end = max(time for name, _, _ in ROWS for time, _ in changes[name]) / 1e6 + 0.5
    clock_on = changes["MCLK_ENABLE"][0][0] / 1e6

    figure, (whole, close) = plt.subplots(1, 2, figsize=(12, 4.8), sharey=True,
                                          gridspec_kw={"width_ratios": [1, 1.4]})
    draw(whole, initial, changes, 0.0, end)
    draw(close, initial, changes, clock_on - 0.5, end)
    whole.set_title("bring-up: reset held 300 ms, supply check, clock")
    close.set_title("from the clock on: register script, PWM, link training")
    whole.set_yticks([(len(ROWS) - 1 - row) * 1.5 + 0.4 for row in range(len(ROWS))])
    whole.set_yticklabels([label for _, label, _ in ROWS])
    figure.tight_layout()
    figure.savefig(png, dpi=100, metadata={"Software": None})
    print("bringup-diagram: wrote " + png)


if __name__ == "__main__":
    main()
