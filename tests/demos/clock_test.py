"""The clock on a real screen: two captures 2 s apart differ inside the dial (the second hand
has moved), and only there."""
import time

from PIL import Image, ImageChops

from demo_session import demo_window, face_boxes, keep_screenshot, run_demo, session_from_arguments

with session_from_arguments() as session:
    boxes = face_boxes(session, "clock", "clock")
    program = run_demo(session, "clock")
    window = demo_window(session, "Clock")
    first = Image.open(session.capture(window, "first.png")).convert("RGB")
    time.sleep(2)
    second = Image.open(session.capture(window, "second.png")).convert("RGB")
    keep_screenshot(session.path("second.png"), "demo-clock.png")
    changed = ImageChops.difference(first, second).getbbox()
    x, y, width, height = boxes["dial"]
    assert changed, "the two captures are the same"
    left, top, right, bottom = changed
    assert x <= left and y <= top and right <= x + width and bottom <= y + height, changed
    session.send_close(window)
    session.finish(program)
    print("ok")
