"""A session of the GUI tests: its own X server, the interpreter run in it, and the tools
that drive and watch it.

Each test starts an Xvfb on a free display (-displayfd reports which) and stops it by its
process id; the fonts are pinned by fonts.conf beside this file. Windows are found by
title with xdotool, driven with xdotool's pointer and keys, closed with send_close (the
close request a window manager would send) and captured with ImageMagick's import.
"""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class GuiSession:
    def __init__(self, daxel, send_close, screen="1024x768x24"):
        self.daxel = daxel
        self.send_close_program = send_close
        self.temp = tempfile.TemporaryDirectory(prefix="daxel-gui-")
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.close()
            raise RuntimeError("Xvfb did not report a display")
        self.env = dict(os.environ)
        self.env.pop("DX_VIEW_EVENTS", None)
        self.env.pop("DX_VIEW_BACKEND", None)
        self.env.update({
            "DISPLAY": ":" + number.decode().strip(),
            "FONTCONFIG_FILE": os.path.join(HERE, "fonts.conf"),
            "XDG_CACHE_HOME": self.temp.name,
            "GTK_THEME": "Adwaita",
            "NO_AT_BRIDGE": "1",
        })
        # The interpreter runs under stdbuf, which preloads a library of its own; the
        # sanitizer build's runtime refuses to start behind it unless told that the order
        # does not matter here. (Other builds ignore the variable.)
        asan_options = self.env.get("ASAN_OPTIONS")
        self.env["ASAN_OPTIONS"] = ((asan_options + ":" if asan_options else "") +
                                    "verify_asan_link_order=0")
        lsan_options = self.env.get("LSAN_OPTIONS")
        self.env["LSAN_OPTIONS"] = ((lsan_options + ":" if lsan_options else "") +
                                    "print_suppressions=0:suppressions=" +
                                    os.path.join(HERE, "leaks.supp"))
        self.programs = []

    def path(self, name):
        return os.path.join(self.temp.name, name)

    def run(self, source, env=None):
        """Starts the interpreter on a script (text); its output is read by output()."""
        script = self.path("script%d.dx" % len(self.programs))
        with open(script, "w", encoding="utf-8") as handle:
            handle.write(source)
        out = open(script + ".out", "w+b")
        environment = dict(self.env, **(env or {}))
        # Line-buffered output, so that the test sees each line as it is printed.
        program = subprocess.Popen(["stdbuf", "-oL", self.daxel, script], stdout=out, stderr=subprocess.STDOUT,
                                   env=environment, cwd=self.temp.name)
        program.out = out
        self.programs.append(program)
        return program

    def output(self, program):
        program.out.flush()
        with open(program.out.name, "rb") as handle:
            return handle.read().decode("utf-8", "replace")

    def wait_output(self, program, text, timeout=10):
        """Waits until the program has printed `text`; the whole output so far."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            seen = self.output(program)
            if text in seen:
                return seen
            if program.poll() is not None:
                break
            time.sleep(0.02)
        raise AssertionError("no %r in the output:\n%s" % (text, self.output(program)))

    def finish(self, program, timeout=10):
        """Waits for the program to end; its output."""
        try:
            program.wait(timeout)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
            raise AssertionError("the program did not end:\n" + self.output(program))
        return self.output(program)

    def tool(self, *arguments):
        return subprocess.run(arguments, env=self.env, check=True, capture_output=True,
                              text=True, timeout=20).stdout

    def window(self, title, timeout=10):
        """The X id of the visible window with exactly this title."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                                   env=self.env, capture_output=True, text=True)
            ids = found.stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.02)
        raise AssertionError("no window titled %r" % title)

    def gone(self, title, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                                   env=self.env, capture_output=True, text=True)
            if not found.stdout.split():
                return
            time.sleep(0.02)
        raise AssertionError("window %r still there" % title)

    def wait_pixel(self, window, x, y, colour, timeout=10):
        """Waits until the window shows `colour` (r, g, b) at (x, y): what is there is laid
        out and painted, so input sent now reaches it."""
        from PIL import Image
        deadline = time.monotonic() + timeout
        seen = None
        while time.monotonic() < deadline:
            with Image.open(self.capture(window, "ready.png")) as picture:
                seen = picture.convert("RGB").getpixel((x, y))
            if seen == tuple(colour):
                return
            time.sleep(0.05)
        raise AssertionError("window shows %r at %d,%d, not %r" % (seen, x, y, colour))

    def click(self, window, x, y):
        self.tool("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")

    def press(self, window, x, y):
        self.tool("xdotool", "mousemove", "--window", window, str(x), str(y), "mousedown", "1")

    def release(self, window, x, y):
        self.tool("xdotool", "mousemove", "--window", window, str(x), str(y), "mouseup", "1")

    def type(self, text):
        self.tool("xdotool", "type", "--delay", "5", text)

    def key(self, *names):
        self.tool("xdotool", "key", *names)

    def send_close(self, window):
        self.tool(self.send_close_program, window)

    def resize(self, window, width, height):
        self.tool("xdotool", "windowsize", window, str(width), str(height))

    def capture(self, window, name):
        """The window's pixels as a PNG in the session's folder; its path."""
        target = self.path(name)
        self.tool("import", "-window", window, target)
        return target

    def close(self):
        for program in self.programs:
            if program.poll() is None:
                program.kill()
                program.wait()
            program.out.close()
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        self.temp.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def session_from_arguments():
    """The session for a test run as: python3 TEST daxel-view send_close."""
    if len(sys.argv) != 3:
        sys.exit("usage: %s DAXEL-VIEW SEND-CLOSE" % sys.argv[0])
    return GuiSession(sys.argv[1], sys.argv[2])
