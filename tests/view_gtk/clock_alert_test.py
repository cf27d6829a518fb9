"""Timers and the message box on a real screen: a face with rate 1 ticks about once a
second; while an alert is up no tick reaches it, and ticking goes on once it is dismissed.
The alert has the caption View gives it and shows the formed message."""
import os
import time

from gui_session import session_from_arguments

SCRIPT = r"""
ticks: 0
win: make face [size: 200x100 offset: 10x10 text: "Clock" rate: 1
    feel: make feel [engage: func [f a e] [if a = 'time [ticks: ticks + 1 print ["tick" ticks]]]]]
view/new win
wait 3.5
print ["before alert" ticks]
print ["alert gives" mold alert 12345]
print ["after alert" ticks]
wait 1.6
print ["end" ticks]
"""

with session_from_arguments() as session:
    program = session.run(SCRIPT)
    session.wait_output(program, "before alert", timeout=15)
    dialog = session.window("Daxel/View")
    session.tool("xdotool", "mousemove", "--window", dialog, "20", "20")
    shots = os.environ.get("DX_GUI_SCREENSHOTS")
    if shots:
        session.capture(dialog, "alert.png")
        os.replace(session.path("alert.png"), os.path.join(shots, "view-alert.png"))
    time.sleep(2.5)  # two ticks' time with the box up
    session.key("Return")
    output = session.finish(program, timeout=15)
    lines = output.splitlines()
    before = lines.index(next(line for line in lines if line.startswith("before alert")))
    after = lines.index(next(line for line in lines if line.startswith("after alert")))
    ticks_before = int(lines[before].split()[-1])
    assert 2 <= ticks_before <= 4, output
    assert lines[before + 1] == "alert gives none", output
    assert int(lines[after].split()[-1]) == ticks_before, output  # nothing while the box was up
    assert not any(line.startswith("tick") for line in lines[before:after]), output
    assert int(lines[-1].split()[-1]) in (ticks_before + 1, ticks_before + 2), output
    print("ok")
