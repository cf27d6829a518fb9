"""Native controls and canvases on a real screen: a button click runs its action, typing and
Enter in a field run its action with the new text, a check click writes true to its data,
a press and release in a canvas reach the engage of the face under the pointer with
offsets local to that face (the second press of a double click is not a press), keys
reach the window's detect only when View gives them meaning, a text that is not UTF-8
reaches GTK as Latin-1 and comes back as UTF-8, radios start with none checked when no face asks for it and
check one at a time, and the close request reaches the window's detect (refused once,
then accepted, which ends the script's wait). With DX_GUI_SCREENSHOTS naming a folder,
the window (every control kind) is captured there."""
import os
import time

from gui_session import session_from_arguments

SCRIPT = r"""
closes: 0
win: make face [
    size: 300x200 offset: 20x20 text: "Controls" color: 200.210.220
    feel: make feel [
        detect: func [f e] [
            if e/type = 'close [
                closes: closes + 1
                print ["close" closes "radios" radio-a/data radio-b/data "area" mold to-binary area/text]
                if closes = 1 [return none]
            ]
            if e/type = 'key [print ["key" mold e/key]]
            e
        ]
    ]
    pane: reduce [
        make face [offset: 10x10 size: 100x24 style: 'button text: "Press"
            color: 120.160.200 action: func [f v] [print "button action"]]
        field: make face [offset: 10x40 size: 130x24 style: 'field text: "" feel: ctx-text/edit
            action: func [f v] [print ["field action" mold f/text]]]
        check: make face [offset: 10x70 size: 100x16 style: 'check text: "Check" data: none
            state: none action: func [f v] [print ["check data" mold f/data]]]
        area: make face [offset: 150x10 size: 140x60 style: 'area text: "Caf^(E9)^/two lines"
            feel: ctx-text/edit]
        radio-a: make face [offset: 10x100 size: 100x16 style: 'radio text: "Radio A" state: none
            action: func [f v] [print ["radios" radio-a/data radio-b/data]]]
        radio-b: make face [offset: 10x120 size: 100x16 style: 'radio text: "Radio B" state: none
            action: func [f v] [print ["radios" radio-a/data radio-b/data]]]
        make face [offset: 10x145 size: 130x45 color: 230.230.230 text: "A canvas with text"
            para: make object! [origin: 4x4 margin: 4x4 wrap?: true]]
        make face [offset: 150x80 size: 140x110 color: 250.240.200
            pane: reduce [
                make face [offset: 30x20 size: 60x50 color: 100.100.200 text: "inner"
                    feel: make feel [engage: func [f a e] [
                        if find [down up] a [print [f/text a e/offset]]
                    ]]]
            ]
        ]
    ]
]
view/new win
; Input is played once the window has been laid out and painted.
wait 0.3
print "ready"
wait []
lines: 0
foreach c area/text [if c = #"^/" [lines: lines + 1]]
print ["closed after" closes "requests;" lines "line feeds in the area"]
"""

with session_from_arguments() as session:
    program = session.run(SCRIPT)
    session.wait_output(program, "ready")
    window = session.window("Daxel - Controls")
    session.wait_pixel(window, 100, 20, (120, 160, 200))  # the button
    session.send_close(window)
    # The area was given the byte E9 alone, which is not UTF-8: it went to GTK as Latin-1
    # (an e with an acute accent) and comes back in UTF-8.
    session.wait_output(program, 'close 1 radios false false area #{436166C3A90A74776F206C696E6573}')
    session.window("Daxel - Controls")  # still open: detect refused the close
    session.click(window, 16, 128)
    session.wait_output(program, "radios false true")
    session.click(window, 16, 108)
    session.wait_output(program, "radios true false")
    session.click(window, 50, 20)
    session.wait_output(program, "button action")
    session.click(window, 60, 50)
    session.type("hello world")
    session.key("Return")
    session.wait_output(program, 'field action "hello world"')
    session.click(window, 16, 78)
    session.wait_output(program, "check data true")
    # The inner face sits at 150+30, 80+20 in the window: (190, 110) is 10x10 inside it.
    session.press(window, 190, 110)
    session.release(window, 200, 125)
    session.wait_output(program, "inner up 20x25")
    # A double click: its second press is not a new press, its release is a release.
    session.tool("xdotool", "mousemove", "--window", window, "220", "140", "click",
                 "--repeat", "2", "--delay", "80", "1")
    session.wait_output(program, "inner down 40x40\ninner up 40x40\ninner up 40x40")
    # Printable keys go to the focused control; View takes control chords and function keys.
    session.key("ctrl+c", "F5")
    session.wait_output(program, "key f5")
    # Enter in an area: the window's detect hears it first, then the area takes it.
    session.click(window, 250, 60)
    session.key("Return")
    session.wait_output(program, 'key #"^M"')
    if os.environ.get("DX_GUI_SCREENSHOTS"):
        time.sleep(1)  # GTK's check and radio animations come to rest
        session.capture(window, "controls.png")
        os.replace(session.path("controls.png"),
                   os.path.join(os.environ["DX_GUI_SCREENSHOTS"], "view-controls.png"))
    session.send_close(window)
    output = session.finish(program)
    lines = output.splitlines()
    assert "inner down 10x10" in lines, output
    assert "inner up 20x25" in lines, output
    assert lines.count("inner down 40x40") == 1, output
    assert lines.count("radios true false") == 1, output  # the radio unchecked is not clicked
    keys = [line for line in lines if line.startswith("key")]
    assert keys == ['key #"^C"', "key f5", 'key #"^M"'], output
    assert lines[-1] == "closed after 2 requests; 2 line feeds in the area", output
    print("ok")
