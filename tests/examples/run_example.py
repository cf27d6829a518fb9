#!/usr/bin/env python3
"""Runs one program of examples/ as runs.txt says and compares its output with <case>.out.

Usage: run_example.py DAXEL_VIEW CASE [--show]. The runs of the case take place in a fresh
copy of examples/, in order; standard output of all of them together must equal
tests/examples/CASE.out, standard error must stay empty and every run must exit 0.
--show prints what the runs printed instead (for writing a new case).
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")


def runs_of(case):
    runs = []
    with open(os.path.join(HERE, "runs.txt"), encoding="utf-8") as table:
        for line in table:
            name, sep, command = line.partition(": ")
            if sep and not line.startswith("#") and name == case:
                words = shlex.split(command)
                stdin = None
                if "<" in words:
                    stdin = words[words.index("<") + 1]
                    words = words[:words.index("<")]
                runs.append((words, stdin))
    return runs


def main():
    executable, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    runs = runs_of(case)
    if not runs:
        print(f"runs.txt has no run for {case}")
        return 1
    output, problems = "", []
    with tempfile.TemporaryDirectory(prefix="daxel-example-") as folder:
        copy = os.path.join(folder, "examples")
        shutil.copytree(EXAMPLES, copy)
        for words, stdin in runs:
            feed = open(os.path.join(copy, stdin), "rb").read() if stdin else b""
            done = subprocess.run([executable, "-q"] + words, input=feed, cwd=copy,
                                  capture_output=True, timeout=30)
            output += done.stdout.decode("utf-8")
            if done.returncode != 0 or done.stderr:
                problems.append(f"{' '.join(words)}: status {done.returncode}, "
                                f"standard error:\n{done.stderr.decode('utf-8')}")
    if "--show" in sys.argv[3:]:
        print(output, end="")
        return 0
    with open(os.path.join(HERE, f"{case}.out"), encoding="utf-8") as expected_file:
        expected = expected_file.read()
    if output != expected:
        problems.append(f"expected:\n{expected}--- but printed:\n{output}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
