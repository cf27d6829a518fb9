#!/usr/bin/env python3
"""The GTK file chooser in a real X server: each case shows it through chooser_probe with a
request, plays keys at it with xdotool and compares what the chooser answered.

Usage: gtk_chooser.py CHOOSER_PROBE. Starts its own Xvfb on a free display (-displayfd)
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


def run_case(probe, env, folder, args, keys, settle):
    """Shows the chooser, types `keys` (xdotool commands) and returns its output lines."""
    process = subprocess.Popen([probe, "--title", TITLE, "--folder", folder] + args,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    try:
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                 TITLE], capture_output=True, text=True, env=env,
                                timeout=15).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=15)
        # The folder is listed asynchronously after the window appears.
        time.sleep(settle)
        for key in keys:
            subprocess.run(["xdotool"] + key, env=env, timeout=15)
            time.sleep(0.2)
        out, err = process.communicate(timeout=15)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return out.decode("utf-8", "replace").splitlines(), err.decode("utf-8", "replace")


def main():
    probe = sys.argv[1]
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
    cases = [
        # (what it shows, probe arguments, keys, settle seconds, expected answer)
        ("a typed name and Enter choose that file", all_files,
         [["type", "--delay", "20", "notes.txt"], ["key", "Return"]], 0.3,
         ["chosen", path("notes.txt")]),
        ("Escape cancels", all_files, [["key", "Escape"]], 0.3, ["cancelled"]),
        ("*.* lists names without a dot", all_files, select_all, 1.0,
         ["chosen", path("README"), path("data.bin"), path("notes.txt")]),
        ("a pattern lists only what it matches", ["--filter", "Text (*.txt)", "*.txt"],
         select_all, 1.0, ["chosen", path("notes.txt")]),
        ("patterns separated by ; are each matched",
         ["--filter", "Some (*.txt;*.bin)", "*.txt; *.bin"], select_all, 1.0,
         ["chosen", path("data.bin"), path("notes.txt")]),
        ("single selection answers one file", all_files + ["--single"], select_all, 1.0,
         None),
        ("a save dialog answers the proposed name in the folder",
         all_files + ["--save", "--file", "new.txt"], [["key", "Return"]], 0.3,
         ["chosen", path("new.txt")]),
    ]
    failures = 0
    try:
        for what, args, keys, settle, expected in cases:
            lines, err = run_case(probe, env, folder, args, keys, settle)
            if expected is None:
                ok = len(lines) == 2 and lines[0] == "chosen" and lines[1] in map(
                    path, ("README", "data.bin", "notes.txt"))
            else:
                ok = sorted(lines[1:]) == sorted(expected[1:]) and lines[:1] == expected[:1]
            if not ok:
                failures += 1
                print(f"FAIL {what}: answered {lines}, expected {expected}\n{err}")
        # A title that is not UTF-8 reaches the window as Latin-1 read characters.
        process = subprocess.Popen([probe.encode(), b"--title", b"Caf\xe9 " + TITLE.encode()],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                "Café " + TITLE], capture_output=True, text=True, env=env,
                               timeout=15).stdout.split()
        if found:
            subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], env=env, timeout=15)
            subprocess.run(["xdotool", "key", "Escape"], env=env, timeout=15)
        out, _ = process.communicate(timeout=15)
        if not found or out.decode().split() != ["cancelled"]:
            failures += 1
            print(f"FAIL a Latin-1 title: window {found}, answered {out!r}")
    finally:
        server.terminate()
        server.wait(timeout=10)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)
    print("ok" if not failures else f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
