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
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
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


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {key} in /proc/{pid}/status")


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        script = os.path.join(folder, "ticks.dx")
        events = os.path.join(folder, "ticks.events")
        with open(script, "w") as out:
            out.write(SCRIPT)
        with open(events, "w") as out:
            out.write("close\n")
        env = dict(os.environ, DX_VIEW_EVENTS=events, DX_VIEW_BACKEND="headless")
        env.pop("DISPLAY", None)
        process = subprocess.Popen([binary, "-q", script], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True, env=env)
        resident = []
        try:
            for batch in range(1, BATCHES + 1):
                line = process.stdout.readline().split()
                if len(line) != 2 or line[0] != "batch" or \
                        abs(int(line[1]) - batch * TICKS_PER_BATCH) > batch:
                    print(f"batch {batch}: unexpected output {line!r}")
                    return 1
                resident.append((int(line[1]), status_kb(process.pid, "VmRSS"),
                                 status_kb(process.pid, "VmHWM")))
                process.stdin.write("\n")
                process.stdin.flush()
            process.stdin.close()
            if process.wait(timeout=60) != 0:
                print(f"exit status {process.returncode}")
                return 1
        finally:
            if process.poll() is None:
                process.kill()
    for ticks, rss, hwm in resident:
        print(f"after {ticks} ticks: VmRSS {rss} kB, VmHWM {hwm} kB")
    growth = resident[-1][1] - resident[0][1]
    if growth > GROWTH_LIMIT_KB:
        print(f"resident set grew by {growth} kB (limit {GROWTH_LIMIT_KB} kB)")
        return 1
    return 0


sys.exit(main())
