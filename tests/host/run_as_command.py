#!/usr/bin/env python3
"""An executable script whose first line is `#!/usr/bin/env daxel-view` runs by its name.

Usage: run_as_command.py DAXEL_VIEW. The fixture is copied into a fresh folder and made
executable there; the folder of DAXEL_VIEW goes first on PATH, as after an install."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    executable = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        script = os.path.join(folder, "greet")
        shutil.copy(os.path.join(HERE, "fixtures", "greet"), script)
        os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR)
        env = dict(os.environ, PATH=os.path.dirname(executable) + os.pathsep + os.environ["PATH"])
        run = subprocess.run(["./greet", "world"], cwd=folder, env=env, capture_output=True,
                             timeout=20)
    lines = run.stdout.decode("latin-1").splitlines()
    if run.returncode != 0 or lines[1:] != ["hello world"] or run.stderr:
        print(f"status {run.returncode}, stdout {lines!r}, stderr {run.stderr!r}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
