"""Pop-ups and text editing on a real screen (GTK in its own Xvfb): request-text takes the
keys in its own field and answers the typed text on Enter, confirm answers yes on Enter,
Tab moves the focus from native field to native field and on to a field painted on a
canvas, where Backspace edits the text.
Usage: popups_gui_test.py DAXEL-VIEW SEND-CLOSE
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "view_gtk"))
from gui_session import session_from_arguments  # noqa: E402

SCRIPT = r"""
main: make face [size: 300x200 offset: 20x20 text: "Main" color: 200.210.220 pane: reduce [
    make face [offset: 10x10 size: 100x24 style: 'button text: "Ask" color: 120.160.200
        action: func [f v] [print ["answer" mold request-text/title "Your name"]]]
    make face [offset: 10x40 size: 100x24 style: 'button text: "Sure" color: 120.160.200
        action: func [f v] [print ["confirm" mold confirm "Go on"]]]
    first-field: make face [offset: 10x80 size: 150x24 style: 'field text: "one"]
    second-field: make face [offset: 10x110 size: 150x24 style: 'field text: "two"]
    canvas-field: make face [offset: 10x140 size: 150x24 style: 'field text: "canvas"
        effect: [] color: 255.255.255]
]]
view/new main
wait 0.3
print "ready"
wait []
print ["fields" mold first-field/text mold second-field/text mold canvas-field/text]
"""

# Time for a window that has just appeared (or a focus that has just moved) to take keys.
SETTLE = 0.5


def main():
    with session_from_arguments() as session:
        program = session.run(SCRIPT)
        session.wait_output(program, "ready")
        window = session.window("Daxel - Main")

        session.click(window, 50, 22)
        session.window("Daxel - Your name")
        time.sleep(SETTLE)
        session.type("Bob")
        session.key("Return")
        seen = session.wait_output(program, "answer", 10)
        if 'answer "Bob"' not in seen:
            print("request-text answered otherwise:\n" + seen)
            return 1

        session.click(window, 50, 52)
        session.window("Daxel - Confirm")
        time.sleep(SETTLE)
        session.key("Return")
        seen = session.wait_output(program, "confirm", 10)
        if "confirm true" not in seen:
            print("confirm answered otherwise:\n" + seen)
            return 1

        # A click in the first field, a letter, Tab to the second (GTK selects its text, so
        # the letter replaces it), Tab to the canvas field, Backspace there.
        session.click(window, 80, 92)
        time.sleep(SETTLE)
        session.type("A")
        session.key("Tab")
        time.sleep(SETTLE)
        session.type("B")
        session.key("Tab")
        time.sleep(SETTLE)
        session.key("BackSpace")
        time.sleep(SETTLE)
        session.send_close(window)
        seen = session.finish(program)
        if 'fields "oneA" "B" "canva"' not in seen:
            print("fields after typing:\n" + seen)
            return 1
    return 0


sys.exit(main())
