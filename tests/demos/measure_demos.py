#!/usr/bin/env python3
"""Measurements of the demos (run by hand; the figures go in docs/view.md).

  measure_demos.py DAXEL_VIEW paint        processor time a pointer move costs the paint
                                           program (headless window system, an event
                                           script of N moves during one drag): the time of
                                           3000 moves less that of 1000, per move, so the
                                           figure is the cost of a move after 1000 points
  measure_demos.py DAXEL_VIEW SEND_CLOSE responsive
                                           a window of 200 faces under Xvfb: the time from
                                           an xdotool click on one of its buttons to the
                                           line its action prints, 20 clicks, with a
                                           rate-20 timer updating a face of the window and
                                           without it; and the ticks counted meanwhile
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PAINT = os.path.normpath(os.path.join(HERE, "..", "..", "demos", "paint.dx"))


def paint(daxel):
    def run(moves, folder):
        events = os.path.join(folder, "moves%d.events" % moves)
        with open(events, "w") as out:
            out.write("down 20 20\n")
            for i in range(moves):
                out.write("move %d %d\n" % (20 + (i * 7) % 460, 20 + (i * 13) % 300))
            out.write("up 20 20\nclose\n")
        env = dict(os.environ, DX_VIEW_BACKEND="headless", DX_VIEW_EVENTS=events)
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run([daxel, "-q", PAINT], env=env, check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        return after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime

    with tempfile.TemporaryDirectory() as folder:
        first, second = run(1000, folder), run(3000, folder)
    print("1000 moves: %.3f s, 3000 moves: %.3f s" % (first, second))
    print("per move after 1000 points: %.2f ms (first 1000: %.2f ms a move)"
          % ((second - first) / 2000 * 1000, first))


RESPONSIVE = r"""
ticks: 0
clicks: 0
spec: copy [across counter: text 120x20 "0" rate RATE
    feel [engage: func [face action event] [
        if action = 'time [ticks: ticks + 1 face/text: form ticks show face]]]
    return]
repeat n 190 [append spec compose [box 30x20 (to-tuple reduce [n 100 200 - n])]
    if n // 19 = 0 [append spec 'return]]
repeat n 10 [append spec compose [btn 60x24 (join "b" n) [clicks: clicks + 1 print ["clicked" clicks ticks]]]]
window: layout spec
window/text: "Faces"
print ["faces" length? window/pane]
view window
"""


def responsive(daxel, send_close):
    sys.path.insert(0, HERE)
    from demo_session import GuiSession
    for rate in ("20", "none"):
        with GuiSession(daxel, send_close) as session:
            program = session.run(RESPONSIVE.replace("RATE", rate))
            window = session.window("Daxel - Faces")
            time.sleep(0.5)
            # The first button: below 10 rows of boxes (the counter row, then 19 boxes a row).
            output = session.output(program)
            delays = []
            for n in range(1, 21):
                start = time.monotonic()
                session.click(window, 40, 28 + 10 * 28 + 12 + 12)
                session.wait_output(program, "clicked %d " % n, timeout=10)
                delays.append((time.monotonic() - start) * 1000)
            session.send_close(window)
            output = session.finish(program)
            last = [line for line in output.splitlines() if line.startswith("clicked")][-1]
            print("rate %s: %s; click to action: median %.1f ms, worst %.1f ms (%s)"
                  % (rate, [l for l in output.splitlines() if l.startswith("faces")][0],
                     statistics.median(delays), max(delays), last))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[2] == "paint":
        paint(sys.argv[1])
    elif len(sys.argv) == 4 and sys.argv[3] == "responsive":
        responsive(sys.argv[1], sys.argv[2])
    else:
        sys.exit(__doc__)
