#!/usr/bin/env python3
"""The usage text (-h) and the manual page name the same options.

Usage: usage_and_manual.py DAXEL_VIEW MANUAL_PAGE. The options of the usage text are the
words starting with "-" at the head of its indented lines (and "--name" in "(also --name)");
the manual page's are the option words of the .B/.BI/.BR lines after each .TP in OPTIONS.
"""
import re
import subprocess
import sys


def usage_options(executable):
    text = subprocess.run([executable, "-q", "-h"], capture_output=True, text=True,
                          check=True, timeout=30).stdout
    options = set()
    for line in text.splitlines():
        head = re.match(r"  (-\S*)", line)
        if head:
            options.add(head.group(1))
            options.update(re.findall(r"\(also (--\S+)\)", line))
    return options, text


def manual_options(path):
    with open(path, encoding="utf-8") as manual:
        lines = manual.read().splitlines()
    start = lines.index(".SH OPTIONS")
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith(".SH"))
    options = set()
    for previous, line in zip(lines[start:end], lines[start + 1:end]):
        if previous == ".TP" and re.match(r"\.B[IR]? ", line):
            words = line.split(" ", 1)[1].replace("\\-", "-").replace('"', " ")
            options.update(w.strip(",") for w in words.split() if w.startswith("-"))
    return options


def main():
    in_usage, text = usage_options(sys.argv[1])
    in_manual = manual_options(sys.argv[2])
    failures = 0
    for name, missing in (("the manual page", in_usage - in_manual),
                          ("the usage text", in_manual - in_usage)):
        if missing:
            print(f"{name} lacks {' '.join(sorted(missing))}")
            failures += 1
    if "-" not in in_usage or "system/options/args" not in text:
        print("the usage text does not name both standard input (-) and the script's arguments")
        failures += 1
    if failures:
        print("usage text:\n" + text)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
