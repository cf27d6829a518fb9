"""The screen size: a script that mentions View finds the display's size in
system/view/screen-face/size before its first line runs; a script that does not is never
slowed by the display: start-up does not even connect to it."""
import os
import socket
import subprocess
import sys

from gui_session import GuiSession

if len(sys.argv) != 3:
    sys.exit("usage: %s DAXEL-VIEW SEND-CLOSE" % sys.argv[0])
daxel, send_close = sys.argv[1], sys.argv[2]

with GuiSession(daxel, send_close, screen="1280x1024x24") as session:
    program = session.run("print system/view/screen-face/size\n")
    output = session.finish(program)
    assert output.splitlines()[-1] == "1280x1024", output

# A display nobody answers: its socket (the abstract name, which the client tries first)
# takes connections and never speaks. `print 1` must not connect at all.
number = 90 + os.getpid() % 500
silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
silent.bind("\0/tmp/.X11-unix/X%d" % number)
silent.listen(4)
silent.settimeout(0.2)
env = dict(os.environ, DISPLAY=":%d" % number)
env.pop("DX_VIEW_EVENTS", None)
env.pop("DX_VIEW_BACKEND", None)
run = subprocess.run([daxel, "-q", "--do", "print 1"], env=env, capture_output=True, text=True,
                     timeout=10)
assert run.stdout == "1\n", run
try:
    silent.accept()
    raise AssertionError("start-up connected to the display")
except socket.timeout:
    pass
# The same silent display is asked once View is mentioned (and given up on).
run = subprocess.run([daxel, "-q", "--do", "print system/view/screen-face/size"], env=env,
                     capture_output=True, text=True, timeout=10)
assert run.stdout == "1024x768\n", run
silent.accept()
print("ok")
