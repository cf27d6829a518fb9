#!/usr/bin/env python3
"""Runs the examples of a Markdown document and checks what each prints.

Usage: run_examples.py DAXEL_VIEW DOCUMENT.md [--show]

Two kinds of fenced blocks are examples:

    ```daxel          a script, run on its own (daxel-view -q example.dx) in a fresh
    ...               folder; the ```output block right after it (blank lines between are
    ```               allowed) is its standard output, and an optional ```stderr block
    ```output         after that its standard error, which must otherwise be empty.
    ...
    ```

    ```console        a console session: each ">> " line is typed at the prompt, the lines
    >> 1 + 2          up to the next ">> " are what the console prints for it; the session
    == 3              runs in one process, so later lines see what earlier lines set.
    ```

A daxel block with no output block fails, so no example goes unchecked. --show prints
what each example printed instead of comparing (for writing a new one).
"""
import os
import re
import subprocess
import sys
import tempfile

BANNER = "Daxel 2 clone -- 2.7.8.3.1 (demo18-2026-11-11)\n"
FENCE = re.compile(r"^```(\w*)\s*$")


class Example:
    def __init__(self, kind, line, text):
        self.kind, self.line, self.text = kind, line, text
        self.output = None
        self.stderr = ""


def read_blocks(path):
    """The fenced blocks of the document as (kind, first line number, text)."""
    blocks, kind, start, body = [], None, 0, []
    with open(path, encoding="utf-8") as document:
        for number, line in enumerate(document, 1):
            fence = FENCE.match(line)
            if kind is None and fence:
                kind, start, body = fence.group(1), number, []
            elif kind is not None and line.rstrip() == "```":
                blocks.append((kind, start, "".join(body)))
                kind = None
            elif kind is not None:
                body.append(line)
    if kind is not None:
        raise SystemExit(f"{path}:{start}: a fenced block is never closed")
    return blocks


def read_examples(path):
    examples, problems = [], []
    for kind, line, text in read_blocks(path):
        if kind in ("daxel", "console"):
            examples.append(Example(kind, line, text))
        elif kind == "output" and examples and examples[-1].kind == "daxel" \
                and examples[-1].output is None:
            examples[-1].output = text
        elif kind == "stderr" and examples and examples[-1].output is not None \
                and not examples[-1].stderr:
            examples[-1].stderr = text
        elif kind in ("output", "stderr"):
            problems.append(f"line {line}: a ```{kind} block that follows no example")
    for example in examples:
        if example.kind == "daxel" and example.output is None:
            problems.append(f"line {example.line}: an example with no ```output block")
    return examples, problems


def run(executable, args, stdin, folder):
    return subprocess.run([executable] + args, input=stdin.encode("utf-8"), cwd=folder,
                          capture_output=True, timeout=30)


def check_script(executable, example, folder, show):
    with open(os.path.join(folder, "example.dx"), "w", encoding="utf-8") as script:
        script.write(example.text)
    done = run(executable, ["-q", "example.dx"], "", folder)
    stdout, stderr = done.stdout.decode("utf-8"), done.stderr.decode("utf-8")
    if show:
        return [f"--- output\n{stdout}--- stderr\n{stderr}"]
    problems = []
    if stdout != example.output:
        problems.append(f"output:\n{example.output}--- but printed:\n{stdout}")
    if stderr != example.stderr:
        problems.append(f"stderr:\n{example.stderr}--- but printed:\n{stderr}")
    return problems


def check_console(executable, example, folder, show):
    typed, expected = [], ""
    for line in example.text.splitlines(keepends=True):
        if line.startswith(">> "):
            typed.append(line[3:])
            expected += ">> "
        else:
            expected += line
    # Without arguments and with standard input not a terminal, the console prompts,
    # reads a line, evaluates it and echoes the result; it ends at the end of input.
    done = run(executable, [], "".join(typed), folder)
    stdout = done.stdout.decode("utf-8")
    actual = stdout[len(BANNER):] if stdout.startswith(BANNER) else stdout
    if actual.endswith(">> "):
        actual = actual[:-3]
    else:
        return [f"the console did not end at a prompt:\n{actual}"]
    if show:
        return [f"--- output\n{actual}--- stderr\n{done.stderr.decode('utf-8')}"]
    if actual != expected or done.stderr:
        return [f"console:\n{expected}--- but printed:\n{actual}"
                f"--- standard error:\n{done.stderr.decode('utf-8')}"]
    return []


def main():
    executable, document = os.path.abspath(sys.argv[1]), sys.argv[2]
    show = "--show" in sys.argv[3:]
    examples, problems = read_examples(document)
    failures = [f"{document}:{p}" for p in problems]
    for example in examples:
        with tempfile.TemporaryDirectory(prefix="daxel-example-") as folder:
            check = check_script if example.kind == "daxel" else check_console
            for problem in check(executable, example, folder, show):
                failures.append(f"{document}:{example.line}: {problem}")
    for failure in failures:
        print(failure, end="\n\n")
    if not examples:
        print(f"{document} has no examples")
        return 1
    print(f"{len(examples)} examples, {len(failures)} problems")
    return 1 if failures and not show else 0


if __name__ == "__main__":
    sys.exit(main())
