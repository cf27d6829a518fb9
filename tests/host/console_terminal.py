#!/usr/bin/env python3
"""The console on a terminal, driven through a pseudo-terminal as a person would type.

Usage: console_terminal.py DAXEL_VIEW. Each check types keys and waits for the text it
expects; HOME is a fresh folder, so the history file starts empty and is checked after."""
import fcntl
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time

UP_ARROW = "\x1b[A"


def take_terminal():
    """In the child: a session of its own whose controlling terminal is the pseudo-terminal,
    so that Ctrl-C typed there reaches it as SIGINT."""
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Terminal:
    def __init__(self, executable, home):
        self.master, slave = pty.openpty()
        env = dict(os.environ, HOME=home, TERM="xterm")
        self.process = subprocess.Popen([executable], stdin=slave, stdout=slave, stderr=slave,
                                        env=env, preexec_fn=take_terminal)
        os.close(slave)
        self.seen = ""

    def type(self, keys):
        os.write(self.master, keys.encode("latin-1"))

    def wait_for(self, text, timeout=20):
        """Waits until `text` shows up after what earlier waits consumed."""
        end = time.time() + timeout
        while text not in self.seen:
            left = end - time.time()
            if left <= 0:
                raise AssertionError(f"never saw {text!r}; the terminal shows:\n{self.seen}")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise AssertionError(f"ended before {text!r}; it showed:\n{self.seen}")
                self.seen += chunk.decode("latin-1")
        self.seen = self.seen[self.seen.index(text) + len(text):]

    def wait_for_mode(self, canonical, timeout=20):
        """Waits until the terminal is in line-at-a-time (canonical) mode, as it is while an
        evaluation runs, or out of it, as the line editor keeps it while it reads. The
        master side of a pseudo-terminal reads the settings the program gave its side."""
        end = time.time() + timeout
        while bool(termios.tcgetattr(self.master)[3] & termios.ICANON) != canonical:
            if time.time() > end:
                raise AssertionError(f"the terminal never became canonical={canonical}")
            time.sleep(0.01)

    def wait_for_editor(self):
        """Waits for the prompt and for the line editor to have the terminal."""
        self.wait_for(">> ")
        self.wait_for_mode(canonical=False)

    def interrupt(self):
        """Ctrl-C as the terminal sends it: SIGINT to the foreground process, typed once
        the line editor has read the line (it gives the terminal back in canonical mode);
        typed earlier, it would drop the line being edited instead."""
        self.wait_for_mode(canonical=True)
        self.type("\x03")

    def close(self):
        # The line editor writes the prompt before it takes the terminal out of canonical
        # mode. A Ctrl-D typed in between is the end-of-file of a canonical line, which the
        # kernel hands on as a NUL byte once the mode changes, and the editor ignores it:
        # so Ctrl-D is typed once the prompt is up and the editor has the terminal.
        self.wait_for_editor()
        self.type("\x04")
        try:
            return self.process.wait(timeout=20)
        finally:
            os.close(self.master)


def check_end_typed_ahead(executable, home):
    """A Ctrl-D typed while an evaluation runs ends the console once the evaluation is done."""
    terminal = Terminal(executable, home)
    try:
        terminal.wait_for_editor()
        terminal.type("wait 1 print {done}\r")
        terminal.wait_for_mode(canonical=True)
        terminal.type("\x04")
        terminal.wait_for("done")
        status = terminal.process.wait(timeout=20)
    except BaseException:
        os.killpg(terminal.process.pid, signal.SIGKILL)
        raise
    finally:
        os.close(terminal.master)
    if status != 0:
        raise AssertionError(f"the console ended with status {status}")


def main():
    executable = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as home:
        terminal = Terminal(executable, home)
        try:
            terminal.wait_for(">> ")
            # A function typed over three lines: continuation prompts, one evaluation.
            terminal.type("sq: func [x] [\r")
            terminal.wait_for("... ")
            terminal.type("    x * x\r")
            terminal.wait_for("... ")
            terminal.type("]\r")
            terminal.wait_for(">> ")
            terminal.type("sq 7\r")
            terminal.wait_for("== 49")
            # The up arrow brings back the line before, which runs again.
            terminal.type("1 + 41\r")
            terminal.wait_for("== 42")
            terminal.type(UP_ARROW + "\r")
            terminal.wait_for("== 42")
            # Tab completes a word of the root context (the terminal is sent the rest of it).
            terminal.type("appe\t")
            terminal.wait_for("nd")
            terminal.type(" [1] 2\r")
            terminal.wait_for("== [1 2]")
            # Ctrl-C stops a loop that never ends; what was set before is still set.
            terminal.type("n: 5\r")
            terminal.wait_for("== 5")
            terminal.wait_for_editor()
            terminal.type("forever []\r")
            terminal.interrupt()
            terminal.wait_for("** Interrupted")
            terminal.wait_for(">> ")
            terminal.type("n + sq 2\r")
            terminal.wait_for("== 9")
            status = terminal.close()
        except BaseException:
            os.killpg(terminal.process.pid, signal.SIGKILL)
            raise
        if status != 0:
            raise AssertionError(f"the console ended with status {status}")
        check_end_typed_ahead(executable, home)
        with open(os.path.join(home, ".daxel_history"), encoding="latin-1") as history:
            # libedit writes blanks as octal escapes.
            kept = history.read().replace("\\040", " ")
        if "sq 7" not in kept or "forever []" not in kept:
            raise AssertionError(f"the history file lacks the lines typed:\n{kept}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
