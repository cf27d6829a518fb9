"""What the tool cross-checks of tests/codecs share: a scratch folder, running daxel-view on
a generated script, and reporting mismatches.

A check is a Python program run by CTest as `python3 CHECK.py DAXEL-VIEW`. It makes its
inputs with independent tools (Python's hashlib, hmac and zlib, PIL, ImageMagick), has
daxel-view process them, and compares. It prints one line per mismatch and exits 1 when
there is any.
"""
import os
import subprocess
import sys
import tempfile

BANNER = "Daxel 2 clone -- 2.7.8.3.1 (demo18-2026-11-11)"


class Check:
    def __init__(self):
        self.daxel = os.path.abspath(sys.argv[1])
        self.scratch = tempfile.TemporaryDirectory(prefix="daxel-codecs-")
        self.folder = self.scratch.name
        self.failures = 0

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def run_script(self, text, timeout=120):
        """Runs the script text in the scratch folder; returns its output lines after the
        banner. A script error or any standard error output fails the check."""
        script = self.write("check.dx", text.encode("latin-1"))
        run = subprocess.run([self.daxel, script], capture_output=True, cwd=self.folder,
                             timeout=timeout)
        lines = run.stdout.decode("latin-1").split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        if not lines or lines[0] != BANNER or run.stderr or run.returncode != 0:
            print("daxel-view failed:", run.returncode, run.stderr.decode("latin-1")[:2000])
            sys.exit(1)
        return lines[1:]

    def expect_equal(self, what, expected, actual):
        if expected != actual:
            self.failures += 1
            print(f"{what}: expected {str(expected)[:300]}, got {str(actual)[:300]}")

    def finish(self):
        self.scratch.cleanup()
        if self.failures:
            print(f"{self.failures} mismatches")
        sys.exit(1 if self.failures else 0)


def index_data(length, seed=0):
    """Bytes that differ from position to position (a byte of the index mixed with a seed)."""
    return bytes(((i * 131 + (i >> 8) * 7 + seed) & 0xFF) for i in range(length))


def daxel_binary(data):
    """A binary! literal of the bytes."""
    return "#{" + data.hex().upper() + "}"
