"""The clock on a real screen: two captures 2 s apart differ inside the dial (the second hand
has moved), and nowhere but in the dial and the caption under it."""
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
    difference = ImageChops.difference(first, second)
    x, y, width, height = boxes["dial"]
    assert difference.crop((x, y, x + width, y + height)).getbbox(), "the hands did not move"
    # Outside the dial and the caption nothing changes.
    for name in ("dial", "caption"):
        x, y, width, height = boxes[name]
        difference.paste((0, 0, 0), (x, y, x + width, y + height))
    assert not difference.getbbox(), difference.getbbox()
    session.send_close(window)
    session.finish(program)
    print("ok")
