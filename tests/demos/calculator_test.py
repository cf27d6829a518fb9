"""The calculator on a real screen: clicking 1, 2, +, 3, 0, = shows 42 in its display."""
from demo_session import centre, demo_window, face_boxes, keep_screenshot, run_demo, session_from_arguments

with session_from_arguments() as session:
    boxes = face_boxes(session, "calculator", "calculator")
    program = run_demo(session, "calculator", after='print ["display" display/text]')
    window = demo_window(session, "Calculator")
    for key in "12+30=":
        session.click(window, *centre(boxes[key]))
    shot = session.capture(window, "calculator.png")
    keep_screenshot(shot, "demo-calculator.png")
    session.send_close(window)
    output = session.finish(program)
    assert "display 42" in output.splitlines(), output
    print("ok")
