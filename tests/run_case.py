#!/usr/bin/env python3
"""Runs one language-level test case and compares what daxel-view did with what it expects.

A case is a .dx file. Directives sit in comment lines that start with ";;":

    ;; args: -v                 command-line arguments (shell-style quoting); {script} is
                                the case file's name (the case runs in its folder). Default:
                                the case file as the script.
    ;; stdin: 1 + 2             a line fed to standard input (repeatable, in order)
    ;; stdin-python: "x" * 9000 a Python expression whose string value is fed as a line, for
                                input no editor shows well (long lines, control bytes)
    ;; env: NAME=value          an environment variable for the run (repeatable)
    ;; expect: == 3             a line of standard output after the banner (repeatable,
                                in order); everything after "expect: " counts, spaces too
    ;; expect-regex: a=0x[0-9a-f]+ a line of standard output matched whole by a Python regular
                                expression (for addresses printed by traces)
    ;; expect-stderr: text      a line of standard error (repeatable); without any, standard
                                error must be empty
    ;; expect-python: "\x01"    an expected stdout line given as a Python string expression;
    ;; expect-stderr-python:    likewise for standard error (for bytes no editor shows well)
    ;; expect-stderr-regex: a\d+ a line of standard error matched whole by a Python regular
                                expression (for counts that differ between builds)
    ;; status: 1                the exit status (default 0)
    ;; timeout: 20              seconds before the run counts as hung (default 10)
    ;; no-banner                no banner line comes first (a start-up failure, or -q)
    ;; fixture: net/servers.py  a program (path from the tests folder) started before the
                                run: it prints NAME=value lines for the run's environment,
                                then "ready", and is terminated after the run

Every run must begin with the banner line; the remaining output must equal the expected
lines exactly. The case passes with exit status 0 and prints a diff otherwise.
"""
import os
import re
import shlex
import subprocess
import sys

BANNER = "Daxel 2 clone -- 2.7.8.3.1 (demo18-2026-11-11)"


class Pattern(str):
    """An expected line given as a regular expression."""


def read_directives(case_path):
    directives = {"args": None, "stdin": [], "env": {}, "expect": [], "expect-stderr": [],
                  "status": 0, "timeout": 10.0, "banner": True, "fixture": None}
    with open(case_path, encoding="latin-1") as case:
        for line in case:
            line = line.rstrip("\n")
            if not line.startswith(";; "):
                continue
            key, sep, rest = line[3:].partition(": ")
            if not sep:
                key, rest = line[3:].rstrip(":"), ""
            if key == "args":
                directives["args"] = shlex.split(rest)
            elif key in ("stdin", "expect", "expect-stderr"):
                directives[key].append(rest)
            elif key == "expect-regex":
                directives["expect"].append(Pattern(rest))
            elif key == "expect-stderr-regex":
                directives["expect-stderr"].append(Pattern(rest))
            elif key in ("stdin-python", "expect-python", "expect-stderr-python"):
                target = key.replace("-python", "")
                directives[target].append(eval(rest, {"__builtins__": {}}))
            elif key == "env":
                name, _, value = rest.partition("=")
                directives["env"][name] = value
            elif key == "status":
                directives["status"] = int(rest)
            elif key == "no-banner":
                directives["banner"] = False
            elif key == "timeout":
                directives["timeout"] = float(rest)
            elif key == "fixture":
                directives["fixture"] = rest
    return directives


def split_lines(text):
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def lines_match(expected, actual):
    return len(expected) == len(actual) and all(
        re.fullmatch(want, got) if isinstance(want, Pattern) else want == got
        for want, got in zip(expected, actual))


def report(title, expected, actual):
    print(f"--- {title}: expected")
    for line in expected:
        print(f"  |{line}|")
    print(f"--- {title}: actual")
    for line in actual:
        print(f"  |{line}|")


def start_fixture(program, env):
    """Starts the fixture program; adds what it prints to `env`. Returns the process."""
    tests_folder = os.path.dirname(os.path.abspath(__file__))
    fixture = subprocess.Popen([sys.executable, os.path.join(tests_folder, program)],
                               stdout=subprocess.PIPE, text=True)
    for line in fixture.stdout:
        line = line.rstrip("\n")
        if line == "ready":
            return fixture
        name, _, value = line.partition("=")
        env[name] = value
    fixture.wait()
    raise RuntimeError(f"the fixture {program} ended before it was ready")


def stop_fixture(fixture):
    fixture.terminate()
    try:
        fixture.wait(timeout=10)
    except subprocess.TimeoutExpired:
        fixture.kill()
        fixture.wait()


def main():
    executable, case_path = sys.argv[1], os.path.abspath(sys.argv[2])
    directives = read_directives(case_path)
    fixture = None
    if directives["fixture"]:
        fixture_env = {}
        fixture = start_fixture(directives["fixture"], fixture_env)
        directives["env"] = {**fixture_env, **directives["env"]}
    try:
        return run_case(executable, case_path, directives)
    finally:
        if fixture:
            stop_fixture(fixture)


def run_case(executable, case_path, directives):
    args = directives["args"]
    # The case runs in its own folder and names itself by its file name, so that error
    # reports naming the script read the same on every machine.
    script = os.path.basename(case_path)
    args = [script] if args is None else [a.replace("{script}", script) for a in args]
    env = dict(os.environ)
    env.update(directives["env"])
    stdin = "".join(line + "\n" for line in directives["stdin"])
    try:
        run = subprocess.run([executable] + args, input=stdin.encode("latin-1"),
                             capture_output=True, env=env, timeout=directives["timeout"],
                             cwd=os.path.dirname(case_path))
    except subprocess.TimeoutExpired:
        print(f"hung: no exit within {directives['timeout']} seconds")
        return 1

    failures = 0
    stdout = split_lines(run.stdout.decode("latin-1"))
    stderr = split_lines(run.stderr.decode("latin-1"))
    if directives["banner"]:
        if not stdout or stdout[0] != BANNER:
            print("the banner line is missing")
            failures += 1
        stdout = stdout[1:]
    if not lines_match(directives["expect"], stdout):
        report("stdout", directives["expect"], stdout)
        failures += 1
    if not lines_match(directives["expect-stderr"], stderr):
        report("stderr", directives["expect-stderr"], stderr)
        failures += 1
    if run.returncode != directives["status"]:
        print(f"exit status {run.returncode}, expected {directives['status']}")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
