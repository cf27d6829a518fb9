"""Typing into a field drawn on a canvas on a real screen: a click gives it the focus (and
takes the keys from the native field GTK focused first), xdotool types letters, shifted
characters and punctuation into it, BackSpace, Left and End edit it, an accented letter, a
euro sign and a smiling face arrive as their UTF-8 bytes (Left steps over each whole), and
Return runs its action with the new text. A click on the native field gives the keys back
to it: it takes typed text and Return itself, the canvas text stays as it was, and no
printable character reaches the window as a key event meanwhile."""
from gui_session import session_from_arguments

SCRIPT = r"""
typed-keys: 0
cf: make face [offset: 10x10 size: 200x24 style: 'field text: "" effect: [] color: 255.255.255
    action: func [f v] [print ["canvas action" mold v "keys" typed-keys]]]
nf: make face [offset: 10x50 size: 200x24 style: 'field text: ""
    action: func [f v] [print ["native action" mold f/text "canvas" mold cf/text "keys" typed-keys]]]
win: make face [
    size: 260x100 offset: 20x20 text: "Typing"
    feel: make feel [detect: func [f e] [
        if all [e/type = 'key char? e/key e/key >= #" "] [typed-keys: typed-keys + 1]
        e
    ]]
    pane: reduce [cf nf]
]
view/new win
wait 0.3
print "ready"
wait []
"""

with session_from_arguments() as session:
    program = session.run(SCRIPT)
    session.wait_output(program, "ready")
    window = session.window("Daxel - Typing")
    session.click(window, 30, 22)
    session.type("Hi, Bob! cafx")
    session.key("BackSpace", "Left", "BackSpace", "End")
    session.type("\u00e9\u20ac\U0001F642")
    session.key("Left", "Left", "Left", "BackSpace", "Return")
    # 13 characters typed, then "é", "€" and a smiling face as their two, three and four
    # bytes of UTF-8: 22 key events. Left steps over each whole, so BackSpace takes the "f"
    # before them.
    session.wait_output(program, 'canvas action "Hi, Bob! c\u00e9\u20ac\U0001F642" keys 22')
    session.click(window, 30, 62)
    session.type("xyz")
    session.key("Return")
    session.wait_output(program,
                        'native action "xyz" canvas "Hi, Bob! c\u00e9\u20ac\U0001F642" keys 22')
    session.send_close(window)
    session.finish(program)
    print("ok")
