#!/usr/bin/env python3
"""Opening and closing a pop-up many times leaves memory flat.

A script opens a window, then 1200 times (in batches of 200) opens a pop-up that closes
itself on its first timer tick and waits for it (`inform`), and asks with `request-text`,
whose pop-up (a label, a field, two buttons) the event script closes; the event script
moves the clock on by one tick for each `inform`. After each batch it prints a line
and waits for one on standard input, so that the resident set is read while the
interpreter is idle. The resident set after the last batch may exceed the one after the
first by at most GROWTH_LIMIT_KB.
Usage: popup_memory_check.py DAXEL_VIEW
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "view_host"))

from resident_batches import assert_flat, resident_after_batches  # noqa: E402

BATCHES = 6
PER_BATCH = 200
GROWTH_LIMIT_KB = 2048

SCRIPT = """
closer: make feel [engage: func [f a e] [if a = 'time [hide-popup/only f]]]
main: make face [size: 200x100 text: "main"]
view/new main
loop %d [
    loop %d [
        inform make face [size: 80x40 text: "bye" rate: 10 feel: closer]
        if request-text [print "request-text answered a closed pop-up"]
    ]
    print ["batch" length? system/view/screen-face/pane]
    input
]
""" % (BATCHES, PER_BATCH)


def main():
    # A tick lets the timer of an inform pop-up fire, which closes it; close is the close
    # box of the request-text pop-up.
    rows = resident_after_batches(
        sys.argv[1], SCRIPT, "tick 100\nclose\n" * (BATCHES * PER_BATCH), BATCHES,
        lambda batch, words: words == ["batch", "1"], timeout=30)
    assert_flat(rows, lambda number, words: f"{number * PER_BATCH} pop-ups", GROWTH_LIMIT_KB)


main()
