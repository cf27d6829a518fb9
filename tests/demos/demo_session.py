"""The demos on a real screen: a GUI session (tests/view_gtk/gui_session.py: its own Xvfb,
xdotool, import) that runs a demo script from demos/, finds where a demo's faces lie by
laying the demo out on the headless window system, and keeps its captures as the docs'
screenshots when DX_GUI_SCREENSHOTS names a folder."""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEMOS = os.path.normpath(os.path.join(HERE, "..", "..", "demos"))
sys.path.insert(0, os.path.join(HERE, "..", "view_gtk"))

import gui_session  # noqa: E402
from gui_session import GuiSession  # noqa: E402,F401


def session_from_arguments():
    """The GUI session for a test run as: python3 TEST daxel-view send_close. Programs run
    through stdbuf, whose preloaded library comes before AddressSanitizer's runtime in a
    sanitizer build; the runtime is told not to refuse that (other builds ignore it)."""
    session = gui_session.session_from_arguments()
    asan = session.env.get("ASAN_OPTIONS")
    session.env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    return session


def demo_path(name):
    return os.path.join(DEMOS, name + ".dx")


def run_demo(session, name, after="", args=()):
    """Runs demos/NAME.dx on the GTK window system. With `after` (code run once the demo's
    window has closed, to print what its faces hold) the demo is done by a script of its
    own; otherwise it is the program's script and `args` its arguments."""
    if after:
        return session.run("do %%%s\n%s\n" % (demo_path(name), after))
    out = open(session.path(name + ".out"), "w+b")
    program = subprocess.Popen(["stdbuf", "-oL", session.daxel, demo_path(name)] + list(args),
                               stdout=out, stderr=subprocess.STDOUT, env=session.env,
                               cwd=session.temp.name)
    program.out = out
    session.programs.append(program)
    return program


def face_boxes(session, name, window_word):
    """Offset and size (x, y, width, height) of every direct child of the demo's window face
    that the layout named (by its name) or that shows a text (by the text), as the layout
    places them."""
    events = session.path("layout.events")
    with open(events, "w") as handle:
        handle.write("close\n")
    source = ("do %%%s\nforeach f %s/pane [\n"
              "    if word? f/var [print [mold form f/var f/offset/x f/offset/y f/size/x f/size/y]]\n"
              "    if all [string? f/text not empty? f/text] "
              "[print [mold f/text f/offset/x f/offset/y f/size/x f/size/y]]]\n"
              % (demo_path(name), window_word))
    program = session.run(source, env={"DX_VIEW_BACKEND": "headless", "DX_VIEW_EVENTS": events})
    output = session.finish(program)
    boxes = {}
    for line in output.splitlines():
        if line.startswith('"'):
            text, rest = line[1:].split('" ', 1)
            boxes[text] = tuple(int(part) for part in rest.split())
    return boxes


def demo_window(session, title):
    """The X id of the demo's window, once it is up and drawn (input sent sooner is lost)."""
    window = session.window("Daxel - " + title)
    time.sleep(0.5)
    return window


def centre(box):
    x, y, width, height = box
    return x + width // 2, y + height // 2


def keep_screenshot(path, name):
    """Copies a capture to DX_GUI_SCREENSHOTS/NAME when that folder is given."""
    folder = os.environ.get("DX_GUI_SCREENSHOTS")
    if folder:
        shutil.copyfile(path, os.path.join(folder, name))


def answer_save_dialog(session, title, path):
    """Types `path` into the GTK save dialog titled `title` and confirms it."""
    dialog = session.window(title)
    session.tool("xdotool", "windowfocus", "--sync", dialog)
    time.sleep(0.3)
    session.key("ctrl+a")
    session.type(path)
    session.key("Return")
