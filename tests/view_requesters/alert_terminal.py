#!/usr/bin/env python3
"""An alert with no event script, run at a terminal: its text shows, and the script waits
for Enter before going on, as it would wait for a click on the box's OK button.

Usage: alert_terminal.py DAXEL_VIEW."""
import os
import pty
import select
import subprocess
import sys
import time


def read_until(master, seen, text, timeout):
    """Reads the terminal until `text` shows; returns everything read."""
    end = time.time() + timeout
    while text not in seen:
        left = end - time.time()
        if left <= 0:
            raise AssertionError(f"never saw {text!r}; the terminal shows:\n{seen}")
        ready, _, _ = select.select([master], [], [], left)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError(f"ended before {text!r}; it showed:\n{seen}")
            seen += chunk.decode("latin-1")
    return seen


def main():
    master, slave = pty.openpty()
    env = dict(os.environ, DX_VIEW_BACKEND="headless")
    env.pop("DX_VIEW_EVENTS", None)
    process = subprocess.Popen([sys.argv[1], "-q", "--do", 'alert "Disk full" print "after"'],
                               stdin=slave, stdout=slave, stderr=slave, env=env)
    os.close(slave)
    try:
        seen = read_until(master, "", "(press Enter) ", 20)
        assert "Daxel/View: Disk full" in seen, seen
        # Still waiting: nothing after the box may run before Enter.
        time.sleep(0.5)
        ready, _, _ = select.select([master], [], [], 0)
        if ready:
            seen += os.read(master, 4096).decode("latin-1")
        assert "after" not in seen and process.poll() is None, seen
        os.write(master, b"\n")
        read_until(master, seen, "after", 20)
        assert process.wait(timeout=20) == 0
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        os.close(master)
    print("ok")


if __name__ == "__main__":
    main()
