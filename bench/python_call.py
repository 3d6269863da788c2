#!/usr/bin/python3
"""What a call through the Python module costs beyond the board operation, and the memory of a long loop.

    PYTHONPATH=build/python bench/python_call.py [examples/board]

getFrameInterval only returns a member of the board (tens of nanoseconds in C++), so the CPU time of
board.frame_interval() is the cost of the Python call itself: the method, the command table's dispatch, the
arguments' and the values' conversion. It must stay below 2 us. Then 100,000 operations (region, interval,
register-file reads, the virtual clock) must leave the process's resident memory where it was after a warm-up.
"""

import os
import resource
import sys
import time
import timeit

import hirescam

CALL_LIMIT_US = 2.0
LOOP = 100_000
MEMORY_SLACK_KIB = 512


def resident_kib():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * resource.getpagesize() // 1024


def per_call_us(call, number=20_000):
    """The thread's CPU time per call, the best of five runs: what the call costs, whatever else the machine runs."""
    return min(timeit.repeat(call, number=number, repeat=5, timer=time.thread_time)) / number * 1e6


def loop(board, count):
    for _ in range(count):
        board.frame_interval()
        board.roi()
        board.read(0x3A000)
        board.time()


def main():
    board_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "examples", "board")
    with hirescam.EmulatedBoard(board_dir) as board:
        if board.initialize() != 0:
            sys.exit("python_call: the board did not come up")
        best = per_call_us(board.frame_interval)
        with_argument = per_call_us(lambda: board.read(0x3A000))
        print(f"python call: frame_interval() {best:.2f} us, read(0x3A000) {with_argument:.2f} us per call "
              f"(limit {CALL_LIMIT_US} us)")

        loop(board, LOOP // 10)
        before = resident_kib()
        loop(board, LOOP // 4)  # four operations each: 100,000 in all
        grown = resident_kib() - before
        print(f"python loop: {LOOP} operations, resident memory {before} KiB, grown {grown} KiB "
              f"(limit {MEMORY_SLACK_KIB} KiB)")
    failed = max(best, with_argument) > CALL_LIMIT_US or grown > MEMORY_SLACK_KIB
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
