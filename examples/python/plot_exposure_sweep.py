#!/usr/bin/python3
"""Sweeps the exposure on the emulated board and plots the frame interval the board chose for each.

    PYTHONPATH=build/python examples/python/plot_exposure_sweep.py examples/board sweep.png
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402 (after the back end is chosen)

import hirescam  # noqa: E402


def sweep(board_dir):
    with hirescam.EmulatedBoard(board_dir) as board:
        if board.initialize() != 0:
            sys.exit("the board did not come up")
        readout = board.min_frame_interval()
        points = []
        for exposure in range(1_000, 400_001, 3_000):
            board.set_exposure(exposure)
            points.append((exposure, board.exposure(), board.frame_interval()))
        return readout, points


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot_exposure_sweep.py BOARD_DIR PNG")
    readout, points = sweep(sys.argv[1])
    asked = [p[0] / 1000 for p in points]
    figure, axes = plt.subplots(figsize=(8, 4.5))
    axes.plot(asked, [p[2] / 1000 for p in points], label="frame interval")
    axes.plot(asked, [p[1] / 1000 for p in points], label="exposure (effective)")
    axes.axhline(readout / 1000, linestyle=":", color="grey", label="readout time")
    axes.set_xlabel("exposure asked (ms)")
    axes.set_ylabel("ms")
    axes.legend()
    figure.tight_layout()
    figure.savefig(sys.argv[2])


if __name__ == "__main__":
    main()
