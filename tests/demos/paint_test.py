"""The paint program on a real screen: a drag across the canvas paints the pixels along its
path (on the screen and in the picture), and Save writes it, through the GTK save dialog,
as a PNG that shows the same path."""
import os
import time

from PIL import Image

from demo_session import (answer_save_dialog, centre, demo_window, face_boxes, keep_screenshot,
                          run_demo, session_from_arguments)

# The drag, in canvas points: right along y = 30, then down along x = 300.
PATH = [(20, 30), (100, 30), (200, 30), (300, 30), (300, 120), (300, 220)]
ON_PATH = [(60, 30), (150, 30), (250, 30), (300, 80), (300, 180)]
OFF_PATH = [(60, 120), (150, 250), (400, 30), (200, 80)]


def dark(pixel):
    return max(pixel[:3]) < 80


def white(pixel):
    return min(pixel[:3]) > 240


with session_from_arguments() as session:
    boxes = face_boxes(session, "paint", "paint")
    cx, cy = boxes["canvas"][:2]
    program = run_demo(session, "paint")
    window = demo_window(session, "Paint")
    x, y = PATH[0]
    session.press(window, cx + x, cy + y)
    for x, y in PATH[1:]:
        session.tool("xdotool", "mousemove", "--window", window, str(cx + x), str(cy + y))
        time.sleep(0.05)
    session.release(window, cx + x, cy + y)
    time.sleep(0.2)
    screen = Image.open(session.capture(window, "paint.png")).convert("RGB")
    keep_screenshot(session.path("paint.png"), "demo-paint.png")
    for x, y in ON_PATH:
        assert dark(screen.getpixel((cx + x, cy + y))), ("screen", x, y)
    for x, y in OFF_PATH:
        assert white(screen.getpixel((cx + x, cy + y))), ("screen", x, y)

    saved = session.path("drawn.png")
    session.click(window, *centre(boxes["Save"]))
    answer_save_dialog(session, "Save the picture as PNG", saved)
    # The PNG is written under another name and renamed into place.
    deadline = time.monotonic() + 10
    while not os.path.exists(saved) and time.monotonic() < deadline:
        time.sleep(0.05)
    picture = Image.open(saved).convert("RGB")
    assert picture.size == (480, 320), picture.size
    for x, y in ON_PATH:
        assert dark(picture.getpixel((x, y))), ("saved", x, y)
    for x, y in OFF_PATH:
        assert white(picture.getpixel((x, y))), ("saved", x, y)
    session.send_close(window)
    session.finish(program)
    print("ok")
