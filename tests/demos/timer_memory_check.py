#!/usr/bin/env python3
"""Timer ticks in a window leave memory flat.

The clock demo is laid out on the headless window system (its first window closed by the
event script at once), then its window is viewed again with the dial at rate 20 (a tick
every 50 ms: the hands and the caption set, the dial shown and repainted) and the script
waits 50 s of the virtual clock at a time: 1000 ticks a batch, BATCHES batches. After each
batch it prints a line and waits for one on standard input, so that the resident set is
read while the interpreter is idle. The resident set after the last batch may exceed the
one after the first by at most GROWTH_LIMIT_KB.
Usage: timer_memory_check.py DAXEL_VIEW [BATCHES]
The test suite runs three batches (a debug build spends about 6 ms of processor time a
tick, mostly drawing the hands); `timer_memory_check.py DAXEL_VIEW 10` is the 10,000-tick
measurement.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "view_host"))

from resident_batches import assert_flat, resident_after_batches  # noqa: E402

CLOCK = os.path.normpath(os.path.join(HERE, "..", "..", "demos", "clock.dx"))
BATCHES = int(sys.argv[2]) if len(sys.argv) > 2 else 3
TICKS_PER_BATCH = 1000
GROWTH_LIMIT_KB = 2048

SCRIPT = """
ticks: 0
do %%%s
dial/rate: 20
dial/feel: make dial/feel [
    engage: func [face action event] [
        if action = 'time [ticks: ticks + 1 set-clock now/time]
    ]
]
view/new clock
loop %d [
    wait %d * 0.05
    print ["batch" ticks]
    input
]
""" % (CLOCK, BATCHES, TICKS_PER_BATCH)


def main():
    rows = resident_after_batches(
        sys.argv[1], SCRIPT, "close\n", BATCHES,
        lambda batch, words: len(words) == 2 and words[0] == "batch" and
        abs(int(words[1]) - batch * TICKS_PER_BATCH) <= batch,
        timeout=60)
    assert_flat(rows, lambda number, words: f"{words[1]} ticks", GROWTH_LIMIT_KB)


main()
