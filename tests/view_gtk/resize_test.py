"""Resizing on a real screen: the user's resize of a window whose options hold `resize`
reaches its detect with the new client size and becomes its face's size; a window without
the option can be resized too, but its detect hears nothing and its face keeps its size."""
from gui_session import session_from_arguments

SCRIPT = r"""
a: make face [size: 200x150 offset: 10x10 text: "Resizable" options: [resize]
    feel: make feel [detect: func [f e] [if e/type = 'resize [print ["resize a" e/offset f/size]] e]]
    pane: reduce [make face [offset: 10x10 size: 50x50 color: 255.0.0]]]
b: make face [size: 200x150 offset: 300x10 text: "Fixed" color: 0.0.255
    feel: make feel [detect: func [f e] [if e/type = 'resize [print ["resize b" e/offset]] e]]]
view/new a
view/new b
wait 0.3
print "ready"
wait []
print ["sizes" a/size b/size]
"""

with session_from_arguments() as session:
    program = session.run(SCRIPT)
    session.wait_output(program, "ready")
    resizable = session.window("Daxel - Resizable")
    fixed = session.window("Daxel - Fixed")
    session.wait_pixel(resizable, 20, 20, (255, 0, 0))
    session.wait_pixel(fixed, 100, 100, (0, 0, 255))
    session.resize(resizable, 260, 180)
    session.wait_output(program, "resize a 260x180 260x180")
    session.resize(fixed, 250, 170)
    session.tool("xdotool", "sleep", "0.3")
    session.send_close(fixed)
    output = session.finish(program)
    assert "resize b" not in output, output
    assert output.splitlines()[-1] == "sizes 260x180 200x150", output
    print("ok")
