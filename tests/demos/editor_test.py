"""The editor on a real screen: a file named on its command line opens in the text area,
typed text goes in at its end, and Save as writes the text through the GTK save dialog to
a new file, which `diff` finds equal to the original with the typed line added."""
import os
import subprocess
import time

from demo_session import (answer_save_dialog, centre, demo_window, face_boxes, keep_screenshot,
                          run_demo, session_from_arguments)

ORIGINAL = "Daxel editor test\nsecond line\n"
TYPED = "a typed line"

with session_from_arguments() as session:
    boxes = face_boxes(session, "editor", "editor")
    source = session.path("notes.txt")
    with open(source, "w") as handle:
        handle.write(ORIGINAL)
    expected = session.path("expected.txt")
    with open(expected, "w") as handle:
        handle.write(ORIGINAL + TYPED)
    program = run_demo(session, "editor", args=[source])
    window = demo_window(session, "Editor - notes.txt")
    session.click(window, *centre(boxes["page"]))
    session.key("ctrl+End")
    session.type(TYPED)
    time.sleep(0.2)
    keep_screenshot(session.capture(window, "editor.png"), "demo-editor.png")

    saved = session.path("saved.txt")
    session.click(window, *centre(boxes["Save as..."]))
    answer_save_dialog(session, "Save the text as", saved)
    # The file is written in place: wait until it has the expected length (or time is up).
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and not (
            os.path.exists(saved) and os.path.getsize(saved) >= len(ORIGINAL + TYPED)):
        time.sleep(0.05)
    compared = subprocess.run(["diff", expected, saved], capture_output=True, text=True)
    assert compared.returncode == 0, compared.stdout + compared.stderr
    session.send_close(window)
    session.finish(program)
    print("ok")
