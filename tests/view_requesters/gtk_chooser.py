#!/usr/bin/env python3
"""The GTK file chooser in a real X server: each case shows it through chooser_probe with a
request, plays keys at it with xdotool and compares what the chooser answered.

Usage: gtk_chooser.py CHOOSER_PROBE DAXEL_VIEW. The last cases go through the interpreter:
local-request-file and request-file on the GTK window system. Starts its own Xvfb on a free display (-displayfd)
and stops it by its process id."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

TITLE = "Chooser Test"


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def find_window(title, env, process, timeout=20):
    """The id of the visible window named `title`, asked again until it shows (a search
    made while the window is being mapped can come back empty); None when it never does
    or the program ended first."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and process.poll() is None:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                               capture_output=True, text=True, env=env, timeout=20)
        ids = found.stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.05)
    return None


def run_case(command, title, env, keys, settle, cwd=None):
    """Runs the probe, finds its chooser by `title`, types `keys` (xdotool commands) and
    returns the probe's output lines, or None when it did not answer (keys lost on a
    loaded machine)."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=env, cwd=cwd)
    try:
        window = find_window(title, env, process)
        if window is None:
            return None
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=20)
        # The folder is listed asynchronously after the window appears.
        time.sleep(settle)
        for key in keys:
            subprocess.run(["xdotool"] + key, env=env, timeout=20)
            time.sleep(0.2)
        out, _ = process.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        return None
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return out.decode("utf-8", "replace").splitlines()


def answers(command, title, env, keys, settle, accept, cwd=None):
    """The chooser's answer to the keys; a second try, given more time to settle, when the
    first answer is not accepted (the machine is shared and the X server slow at times)."""
    lines = None
    for attempt in range(2):
        lines = run_case(command, title, env, keys, settle * (attempt + 1), cwd)
        if lines is not None and accept(lines):
            return lines, True
    return lines, False


def main():
    probe, daxel_view = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("Xvfb and xdotool are needed (scripts/ensure-packages installs them)")
        return 1
    server, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="chooser-home-")
    folder = tempfile.mkdtemp(prefix="chooser-folder-")
    for name in ("README", "notes.txt", "data.bin"):
        open(os.path.join(folder, name), "w").close()
    env = dict(os.environ, DISPLAY=display, HOME=home, GSETTINGS_BACKEND="memory",
               NO_AT_BRIDGE="1")
    path = lambda name: os.path.join(folder, name)
    all_files = ["--filter", "All Files (*.*)", "*.*"]
    select_all = [["key", "ctrl+a"], ["key", "Return"]]
    typed_readme = [["key", "ctrl+l"], ["sleep", "0.5"], ["type", "--delay", "20", "README"],
                    ["sleep", "0.3"], ["key", "Return"]]
    cases = [
        # (what it shows, probe arguments, keys, settle seconds, expected answer)
        ("a typed name and Enter choose that file", all_files,
         [["key", "ctrl+l"], ["sleep", "0.5"], ["type", "--delay", "20", "notes.txt"],
          ["sleep", "0.3"], ["key", "Return"]], 0.5,
         ["chosen", path("notes.txt")]),
        ("Escape cancels", all_files, [["key", "Escape"]], 0.5, ["cancelled"]),
        ("*.* lists names without a dot", all_files, select_all, 1.5,
         ["chosen", path("README"), path("data.bin"), path("notes.txt")]),
        ("a pattern lists only what it matches", ["--filter", "Text (*.txt)", "*.txt"],
         select_all, 1.5, ["chosen", path("notes.txt")]),
        ("patterns separated by ; are each matched",
         ["--filter", "Some (*.txt;*.bin)", "*.txt; *.bin"], select_all, 1.5,
         ["chosen", path("data.bin"), path("notes.txt")]),
        ("single selection answers one file", all_files + ["--single"], select_all, 1.5,
         None),
        ("a save dialog answers the proposed name in the folder",
         all_files + ["--save", "--file", "new.txt"], [["key", "Return"]], 0.5,
         ["chosen", path("new.txt")]),
    ]
    # (pattern, name, listed): how a filter entry's pattern text is matched.
    listings = [
        ("*.*", "README", True),
        ("*.*", "notes.txt", True),
        ("*.txt", "README", False),
        ("*.txt; *.bin", "data.bin", True),
        ("*.txt;*.bin", "README", False),
        (" ; ", "README", True),  # no pattern at all lists everything
    ]
    failures = 0
    try:
        for pattern, name, listed in listings:
            out = subprocess.run([probe, "--lists", pattern, name], capture_output=True,
                                 text=True, env=env, timeout=15).stdout.strip()
            if out != f"{name} {'listed' if listed else 'hidden'}":
                failures += 1
                print(f"FAIL {pattern!r} against {name}: {out!r}")
        for what, args, keys, settle, expected in cases:
            if expected is None:
                accept = lambda lines: (len(lines) == 2 and lines[0] == "chosen" and
                                        lines[1] in map(path, ("README", "data.bin", "notes.txt")))
            else:
                accept = lambda lines, expected=expected: (
                    lines[:1] == expected[:1] and sorted(lines[1:]) == sorted(expected[1:]))
            command = [probe, "--title", TITLE, "--folder", folder] + args
            lines, ok = answers(command, TITLE, env, keys, settle, accept)
            if not ok:
                failures += 1
                print(f"FAIL {what}: answered {lines}, expected {expected}")
        # A title that is not UTF-8 reaches the window with its stray byte read as Latin-1.
        command = [probe.encode(), b"--title", b"Caf\xe9 " + TITLE.encode()]
        lines, ok = answers(command, "Caf\u00e9 " + TITLE, env, [["key", "Escape"]], 0.5,
                            lambda lines: lines == ["cancelled"])
        if not ok:
            failures += 1
            print(f"FAIL a Latin-1 title: answered {lines}")
        # Through the interpreter: the block written back with the folder and the files the
        # chooser answered, and request-file's folder "." taken as the current one.
        script = ('p: reduce ["Block" none %. [] ["Text"] ["*.txt"] none none] '
                  'probe local-request-file p probe p')
        expected = ["true", f'["Block" none %{folder} [%{path("notes.txt")}] ["Text"] '
                    '["*.txt"] none none]']
        lines, ok = answers([daxel_view, "-q", "--do", script], "Block", env, select_all,
                            1.5, lambda lines: lines == expected, cwd=folder)
        if not ok:
            failures += 1
            print(f"FAIL local-request-file: answered {lines}, expected {expected}")
        script = 'probe request-file/only/title "Only"'
        lines, ok = answers([daxel_view, "-q", "--do", script], "Only", env, typed_readme,
                            0.5, lambda lines: lines == [f"%{path('README')}"], cwd=folder)
        if not ok:
            failures += 1
            print(f"FAIL request-file/only: answered {lines}")
    finally:
        server.terminate()
        server.wait(timeout=10)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)
    print("ok" if not failures else f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
