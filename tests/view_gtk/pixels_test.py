"""What reaches the screen: windows and canvases without text show exactly the pixels the
headless system paints for the same script (ImageMagick's compare counts 0 differing
pixels); native controls are exactly their faces' sizes, a caption longer than its check
is cut at the face's edge, and a child larger than its window is clipped to the window,
which keeps its size."""
import os
import subprocess

from PIL import Image

from gui_session import session_from_arguments

CANVASES = r"""
win: make face [size: 240x180 offset: 10x10 text: "Pixels" effect: [gradient 0.0.80 200.220.255]
    pane: reduce [
        make face [offset: 10x10 size: 100x70
            effect: [draw [pen 255.0.0 line-width 3 line 5x5 90x60
                           fill-pen 0.160.120 box 10x30 50x60 circle 70x30 18]]]
        make face [offset: 120x10 size: 110x70 color: 220.220.100 effect: [arrow 200.0.0 rotate 90]]
        make face [offset: 10x90 size: 100x80 effect: [gradient 255.0.0 0.0.255]
            edge: make object! [color: 0.0.0 size: 1x1]
            pane: reduce [make face [offset: 20x20 size: 40x30 color: 255.255.255
                pane: reduce [make face [offset: 5x5 size: 10x10 color: 0.0.0]]]]]
        make face [offset: 120x90 size: 80x24 style: 'button color: 120.160.200]
        make face [offset: 210x150 size: 60x60 color: 0.200.0]
    ]
]
view/new win
wait 0.3
print "ready"
wait []
"""

SIZES = r"""
bg: 255.0.255
win: make face [size: 300x200 offset: 10x10 text: "Sizes" color: bg
    pane: reduce [
        make face [offset: 10x10 size: 100x24 style: 'button color: 0.0.0]
        make face [offset: 10x50 size: 100x24 style: 'field text: "field" feel: ctx-text/edit]
        make face [offset: 10x90 size: 100x40 style: 'area text: "area" feel: ctx-text/edit]
        make face [offset: 150x10 size: 60x12 style: 'check data: true
            text: "A caption far longer than its face"]
        make face [offset: 150x50 size: 7x7 style: 'field text: "tiny" feel: ctx-text/edit]
    ]
]
big: make face [size: 120x80 offset: 400x10 text: "Clipped"
    pane: reduce [make face [offset: 0x0 size: 500x500 color: 10.200.30]]]
view/new win
view/new big
wait 0.3
print "ready"
wait []
"""

EVENTS = "snapshot headless.png\nclose\n"


def box_of(image, left, top, right, bottom, background):
    """The bounding box of the pixels unlike `background` in the region (right and bottom
    excluded), in window coordinates."""
    xs, ys = [], []
    for y in range(top, bottom):
        for x in range(left, right):
            if image.getpixel((x, y))[:3] != background:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


with session_from_arguments() as session:
    shots = os.environ.get("DX_GUI_SCREENSHOTS")
    # The same script on both window systems.
    with open(session.path("events"), "w") as handle:
        handle.write(EVENTS)
    headless = session.run(CANVASES, env={"DX_VIEW_BACKEND": "headless",
                                          "DX_VIEW_EVENTS": session.path("events")})
    session.finish(headless)
    screen = session.run(CANVASES)
    session.wait_output(screen, "ready")
    window = session.window("Daxel - Pixels")
    session.wait_pixel(window, 230, 170, (0, 200, 0))  # the last canvas
    captured = session.capture(window, "screen.png")
    if shots:
        Image.open(captured).save(os.path.join(shots, "view-canvases.png"))
    session.send_close(window)
    session.finish(screen)
    compare = subprocess.run(["compare", "-metric", "AE", captured, session.path("headless.png"),
                              session.path("difference.png")], capture_output=True, text=True,
                             env=session.env)
    assert compare.stderr.strip() == "0", "differing pixels: " + compare.stderr

    sizes = session.run(SIZES)
    session.wait_output(sizes, "ready")
    window = session.window("Daxel - Sizes")
    clipped = session.window("Daxel - Clipped")
    session.wait_pixel(window, 20, 20, (0, 0, 0))  # the button
    session.wait_pixel(clipped, 60, 40, (10, 200, 30))
    picture = Image.open(session.capture(window, "sizes.png")).convert("RGB")
    background = (255, 0, 255)
    expected = [
        ((0, 0, 130, 40), (10, 10, 110, 34)),      # button 100x24
        ((0, 40, 130, 80), (10, 50, 110, 74)),     # field 100x24
        ((0, 80, 130, 140), (10, 90, 110, 130)),   # area 100x40
        ((140, 0, 300, 30), None),                 # check: within its 60x12 face
        ((140, 40, 170, 70), (150, 50, 157, 57)),  # field 7x7
    ]
    for region, want in expected:
        found = box_of(picture, *region, background)
        if want is None:
            assert found and found[0] >= 150 and found[1] >= 10 and found[2] <= 210 and \
                found[3] <= 22, "check drawn outside its face: %r" % (found,)
        else:
            assert found == want, "control at %r: drawn over %r" % (want, found)
    small = Image.open(session.capture(clipped, "clipped.png")).convert("RGB")
    assert small.size == (120, 80), small.size
    colours = small.getcolors()
    assert colours == [(120 * 80, (10, 200, 30))], colours
    geometry = session.tool("xdotool", "getwindowgeometry", clipped)
    assert "Geometry: 120x80" in geometry, geometry
    session.send_close(clipped)  # the last window: the script's wait ends with it
    session.finish(sizes)
    print("ok")
