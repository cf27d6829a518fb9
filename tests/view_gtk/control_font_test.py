"""Native controls show their text in their face's font: a field and a check whose faces
name a large font draw taller glyphs than twins with the default font (Arial 12)."""
import time

from PIL import Image

from gui_session import session_from_arguments

SCRIPT = r"""
big: make font [name: "Liberation Serif" size: 28 style: 'bold]
w: make face [size: 300x200 text: "Fonts" color: 255.255.255 pane: reduce [
    make face [style: 'field offset: 10x10 size: 280x40 text: "Hg" font: big]
    make face [style: 'field offset: 10x60 size: 280x40 text: "Hg"]
    make face [style: 'check offset: 10x110 size: 200x36 text: "Hg" font: big state: none]
    make face [style: 'check offset: 10x150 size: 200x36 text: "Hg" state: none]
    make face [offset: 290x190 size: 10x10 color: 255.0.0]
]]
view/new w
print "ready"
wait []
"""


def ink_height(picture, box):
    """Rows of the box holding dark pixels (the glyphs), from the first to the last."""
    rows = [y for y in range(box[1], box[3])
            if any(sum(picture.getpixel((x, y))[:3]) < 200 for x in range(box[0], box[2]))]
    return rows[-1] - rows[0] + 1 if rows else 0


with session_from_arguments() as session:
    program = session.run(SCRIPT)
    session.wait_output(program, "ready")
    window = session.window("Daxel - Fonts")
    session.wait_pixel(window, 295, 195, (255, 0, 0))
    # GTK may draw the controls' text a frame after the canvas: measure again until the
    # heights hold or the time is up.
    deadline = time.monotonic() + 5
    while True:
        with Image.open(session.capture(window, "fonts.png")) as picture:
            picture = picture.convert("RGB")
            # Inside each control, clear of its frame; a check's text starts after its box
            # (x 24).
            big_field = ink_height(picture, (14, 14, 286, 46))
            plain_field = ink_height(picture, (14, 64, 286, 96))
            big_check = ink_height(picture, (24, 112, 208, 144))
            plain_check = ink_height(picture, (24, 152, 208, 184))
        settled = (plain_field > 0 and plain_check > 0 and big_field >= 1.6 * plain_field
                   and big_check >= 1.6 * plain_check)
        if settled or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    session.send_close(window)
    session.finish(program)
    assert plain_field > 0 and plain_check > 0, (plain_field, plain_check)
    assert big_field >= 1.6 * plain_field, (big_field, plain_field)
    assert big_check >= 1.6 * plain_check, (big_check, plain_check)
    print("ok", big_field, plain_field, big_check, plain_check)
