"""The image viewer on a real screen: a PNG named on its command line shows with every pixel
as in the file (the window's capture compared pixel for pixel)."""
import random

from PIL import Image

from demo_session import demo_window, face_boxes, keep_screenshot, run_demo, session_from_arguments

with session_from_arguments() as session:
    boxes = face_boxes(session, "viewer", "viewer")
    x, y = boxes["picture-face"][:2]
    # Bands of colour with noise: neighbouring pixels differ, so a shift or a scaling shows.
    rng = random.Random(7)
    picture = Image.new("RGB", (160, 100))
    picture.putdata([((px * 3 + rng.randrange(40)) % 256, (py * 5 + rng.randrange(40)) % 256,
                      rng.randrange(256)) for py in range(100) for px in range(160)])
    path = session.path("picture.png")
    picture.save(path)
    program = run_demo(session, "viewer", args=[path])
    window = demo_window(session, "Viewer - picture.png")
    screen = Image.open(session.capture(window, "viewer.png")).convert("RGB")
    keep_screenshot(session.path("viewer.png"), "demo-viewer.png")
    shown = screen.crop((x, y, x + 160, y + 100))
    differing = sum(1 for a, b in zip(shown.getdata(), picture.getdata()) if a != b)
    assert differing == 0, "%d pixels differ" % differing
    session.send_close(window)
    session.finish(program)
    print("ok")
