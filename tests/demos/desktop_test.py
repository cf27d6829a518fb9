"""The desktop on a real screen: `desktop` lists the demos; picking the calculator and
pressing Run starts it as a program of its own, whose window opens beside the launcher
and closes without taking the launcher with it."""
import time

from demo_session import DEMOS, demo_window, keep_screenshot, session_from_arguments

# The launcher's list lies at 10x45 with rows of 16 pixels (as tests/demos/desktop.dx
# clicks it on the headless window system); the Run button below it.
FIRST_ROW = (60, 55)

with session_from_arguments() as session:
    program = session.run('launcher: desktop\nprint "launcher closed"\n',
                          env={"DX_DEMOS": DEMOS})
    window = demo_window(session, "Desktop")
    session.click(window, *FIRST_ROW)
    time.sleep(0.2)
    keep_screenshot(session.capture(window, "desktop.png"), "demo-desktop.png")
    session.key("Return")  # Run is the window's Enter button
    calculator = session.window("Daxel - Calculator")
    session.send_close(calculator)
    session.gone("Daxel - Calculator")
    assert program.poll() is None, "the launcher ended with the demo"
    session.window("Daxel - Desktop", timeout=1)
    session.send_close(window)
    output = session.finish(program)
    assert "launcher closed" in output, output
    print("ok")
