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
import subprocess
import sys
import tempfile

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


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {key} in /proc/{pid}/status")


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        script = os.path.join(folder, "cycles.dx")
        events = os.path.join(folder, "cycles.events")
        with open(script, "w") as out:
            out.write(SCRIPT)
        # A tick lets the timer of an inform pop-up fire, which closes it; close is the
        # close box of the request-text pop-up.
        with open(events, "w") as out:
            out.write("tick 100\nclose\n" * (BATCHES * PER_BATCH))
        env = dict(os.environ, DX_VIEW_EVENTS=events, DX_VIEW_BACKEND="headless")
        env.pop("DISPLAY", None)
        # In the sanitizer build freed blocks wait in a quarantine of up to 256 MB before
        # reuse, which grows the resident set by what every pop-up freed; without it the
        # resident set shows what stays alive. (Other builds ignore the variable.)
        asan_options = env.get("ASAN_OPTIONS")
        env["ASAN_OPTIONS"] = (asan_options + ":" if asan_options else "") + "quarantine_size_mb=0"
        process = subprocess.Popen([binary, "-q", script], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True, env=env)
        resident = []
        try:
            for batch in range(BATCHES):
                line = process.stdout.readline()
                if line.strip() != "batch 1":
                    print(f"batch {batch + 1}: unexpected output {line!r}")
                    return 1
                resident.append((status_kb(process.pid, "VmRSS"), status_kb(process.pid, "VmHWM")))
                process.stdin.write("\n")
                process.stdin.flush()
            process.stdin.close()
            if process.wait(timeout=30) != 0:
                print(f"exit status {process.returncode}")
                return 1
        finally:
            if process.poll() is None:
                process.kill()
    for number, (rss, hwm) in enumerate(resident, 1):
        print(f"after {number * PER_BATCH} pop-ups: VmRSS {rss} kB, VmHWM {hwm} kB")
    growth = resident[-1][0] - resident[0][0]
    if growth > GROWTH_LIMIT_KB:
        print(f"resident set grew by {growth} kB (limit {GROWTH_LIMIT_KB} kB)")
        return 1
    return 0


sys.exit(main())
