#!/usr/bin/python3
"""Draws the camera board as the software sees it (SVG, with graphviz's dot) from the code's own constants.

Usage: board-diagram.py SVG [DOT]
       board-diagram.py --check SVG    (fails when SVG is not what the code draws now)

Reads the FPGA core addresses, the PWM core's UIO node, the supply converter's bus, address and rails, the
sensor's control lines and SPI device and the board tools' default devices from the sources that use them, and
writes the diagram (and, when given, its graphviz source). A constant that is no longer found fails the script,
so that a renamed or moved constant cannot leave a stale picture behind.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FPGA_SOURCE = "libhirescam/fpga/fpga_120mxs.cpp"
POWER_SOURCE = "libhirescam/sensor/power.cpp"
TEMPPROBE_SOURCE = "tools/tempprobe/tempprobe_command.cpp"
REGBRIDGE_SOURCE = "tools/regbridge/regbridge_command.cpp"
CAMRUN_SOURCE = "tools/camrun/main.cpp"

# The FPGA's cores: (constant, label); drawn in address order.
CORES = [
    ("kSysIdBase", "system identification"),
    ("kPllBase", "link PLL"),
    ("kPwmBase", "PWM (frame pacing)"),
    ("kFrameCtrlBase", "frame controller"),
    ("kBadPixelCoreBase", "bad-pixel replacement"),
    ("kBadPixelReaderBase", "bad-pixel map reader"),
    ("kPixelShiftBase", "pixel shift"),
    ("kBadPixelRegionBase", "bad-pixel regions"),
    ("kBadPixelMapBase", "bad-pixel map memory"),
]


def source(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as file:
        return file.read()


def found(pattern, text, what, path, every=False):
    """The first group of pattern's match (or of every match) in text; fails naming what is missing."""
    matches = re.findall(pattern, text, re.MULTILINE)
    if not matches:
        sys.exit(f"board-diagram: {what} not found in {path} (pattern {pattern!r})")
    return matches if every else matches[0]


def constant(name, path):
    """The value of `constexpr ... name = value;` in path: an integer, or a string's text."""
    value = found(rf"constexpr [^=]*\b{name}(?:\[\])?\s*=\s*([^;]+);", source(path), name, path)
    text = re.fullmatch(r'"(.*)"', value.strip())
    return text.group(1) if text else int(value.strip().rstrip("uUlLfF"), 0)


def board_dot():
    cores = sorted(((label, constant(name, FPGA_SOURCE)) for name, label in CORES), key=lambda core: core[1])
    uio = constant("kPwmInterruptDevice", FPGA_SOURCE)
    power = source(POWER_SOURCE)
    adc_bus, adc_address = constant("kAdcBus", POWER_SOURCE), constant("kAdcAddress", POWER_SOURCE)
    spi_speed = constant("kSpiSpeedHz", POWER_SOURCE)
    lines = found(r'outputLine\("([A-Z_]+)",', power, "the control lines", POWER_SOURCE, every=True)
    rails = found(r'^\s*\{"([A-Z0-9_]+)", [0-9.]+F, [0-9.]+F\}', power, "the supply rails", POWER_SOURCE, every=True)
    temp_bus, temp_address = constant("kDefaultBus", TEMPPROBE_SOURCE), constant("kDefaultAddress", TEMPPROBE_SOURCE)
    bridge_device = constant("kDefaultDevicePath", REGBRIDGE_SOURCE)
    sensor_device = found(r'std::string device = "([^"]+)";', source(CAMRUN_SOURCE), "the sensor's device",
                          CAMRUN_SOURCE)

    core_rows = "".join(f'<tr><td align="left">0x{base:08X}</td><td align="left">{label}</td></tr>'
                        for label, base in cores)
    rail_rows = "".join(f'<tr><td align="left">{channel}: {rail}</td></tr>' for channel, rail in enumerate(rails))
    line_nodes = "\n".join(f'    gpio_{line} [label="GPIO line {line}"];' for line in lines)
    line_edges = "\n".join(f"  gpio_{line} -> sensor;" for line in lines)
    buses = "\n".join(f'    i2c{bus} [label="/dev/i2c-{bus}"];' for bus in sorted({adc_bus, temp_bus}))
    return f"""digraph board {{
  graph [rankdir=LR, fontname="Helvetica", fontsize=11, nodesep=0.3, ranksep=0.9];
  node [shape=box, fontname="Helvetica", fontsize=10, style=rounded];
  edge [fontname="Helvetica", fontsize=9];
  subgraph cluster_soc {{
    label="ARM SoC, Debian armhf\nthe camera framework with libhirescam.so.0; camrun, seqforge, regbridge, tempprobe";
    devmem [label="/dev/mem"];
    uio [label="{uio}\\n(PWM core's interrupt)"];
    sensor_spi [label="{sensor_device}\\n(sensor, mode 0, {spi_speed // 1000000} MHz)"];
    bridge_spi [label="{bridge_device}\\n(regbridge's default)"];
{buses}
{line_nodes}
  }}
  fpga [shape=plaintext, style="", label=<<table border="1" cellborder="0" cellspacing="2">
    <tr><td colspan="2"><b>FPGA cores</b> (physical addresses)</td></tr>{core_rows}
    <tr><td colspan="2">SPI-to-bus bridge, timing-generator core (seqforge -a)</td></tr></table>>];
  sensor [label="Canon 120MXS CMOS sensor\\nLVDS lanes to the frame controller"];
  adc [shape=plaintext, style="", label=<<table border="1" cellborder="0" cellspacing="1">
    <tr><td><b>ADS7828 supply converter</b> at 0x{adc_address:02x}</td></tr>{rail_rows}</table>>];
  temp [label="temperature sensor at 0x{temp_address:02x}\\n(tempprobe's default)"];
  devmem -> fpga [label="register windows"];
  uio -> fpga [dir=back, label="frame interrupt"];
  bridge_spi -> fpga [label="SPI bridge"];
  sensor_spi -> sensor [label="register writes"];
  sensor -> fpga [label="pixel data"];
{line_edges}
  i2c{adc_bus} -> adc;
  i2c{temp_bus} -> temp;
}}
"""


def drawn_svg(dot):
    """The SVG that dot draws, without the comment that names graphviz's version: Debian 12's and 13's graphviz
    draw this diagram alike and differ only there."""
    svg = subprocess.run(["dot", "-Tsvg"], input=dot, text=True, check=True, capture_output=True).stdout
    return re.sub(r"<!-- Generated by graphviz version [^>]*-->\n", "", svg)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: board-diagram.py SVG [DOT] | --check SVG")
    if sys.argv[1] == "--check":
        drawn = drawn_svg(board_dot())
        with open(sys.argv[2], encoding="utf-8") as file:
            if file.read() != drawn:
                sys.exit(f"board-diagram: {sys.argv[2]} is stale: run scripts/board-diagram.py {sys.argv[2]}")
        return
    dot = board_dot()
    if len(sys.argv) == 3:
        with open(sys.argv[2], "w", encoding="utf-8") as file:
            file.write(dot)
    with open(sys.argv[1], "w", encoding="utf-8") as file:
        file.write(drawn_svg(dot))


if __name__ == "__main__":
    main()
