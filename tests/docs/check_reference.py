#!/usr/bin/env python3
"""Fails while the committed docs/reference.md differs from what the functions' own
declarations give now.

Usage: check_reference.py DAXEL_VIEW SOURCE_FOLDER BUILD_FOLDER. It runs
docs/make-reference.dx as the build does and compares the output with the committed file;
the failure names the command that regenerates it.
"""
import difflib
import os
import subprocess
import sys

# Start-up variables that would change which functions exist.
UNSET = ("DX_SKIP_VIEW", "DX_EXTRA_MODULE", "DX_TRACE")


def main():
    executable, source, build = sys.argv[1:4]
    environment = {k: v for k, v in os.environ.items() if k not in UNSET}
    made = subprocess.run([executable, "-q", os.path.join(source, "docs", "make-reference.dx")],
                          capture_output=True, text=True, env=environment, timeout=120)
    if made.returncode != 0 or made.stderr:
        print(f"make-reference.dx failed (status {made.returncode}):\n{made.stderr}")
        return 1
    committed_path = os.path.join(source, "docs", "reference.md")
    try:
        with open(committed_path, encoding="utf-8") as committed_file:
            committed = committed_file.read()
    except FileNotFoundError:
        committed = ""
    if committed == made.stdout:
        return 0
    diff = list(difflib.unified_diff(committed.splitlines(), made.stdout.splitlines(),
                                     "docs/reference.md (committed)", "generated now",
                                     lineterm=""))
    print("\n".join(diff[:60]))
    if len(diff) > 60:
        print(f"... and {len(diff) - 60} more lines of difference")
    print(f"docs/reference.md is out of date; regenerate it with\n"
          f"    cmake --build {build} --target update-reference\nand commit it.")
    return 1


if __name__ == "__main__":
    sys.exit(main())
