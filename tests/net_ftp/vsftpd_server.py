#!/usr/bin/python3
"""A vsftpd server for the FTP client's long-listing (LIST) path: vsftpd has no MLSD.

It prints NAME=value lines for the run's environment, then "ready", and serves until it
is terminated. vsftpd runs in the foreground as the user who started this program (no
chroot, so URLs name the real path of the home folder), anonymous and read-only:

    VSFTPD_PORT   the server's port on 127.0.0.1
    VSFTPD_HOME   the absolute path of its home folder, the path part of the test URLs
    VSFTPD_LOG    the server's protocol log (every command and reply)
"""
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

# Debian's own interpreter, as for the other fixtures; before the folder below is made.
if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
    os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])

VSFTPD = "/usr/sbin/vsftpd"
FOLDER = tempfile.mkdtemp(prefix="daxel-vsftpd-")
HOME = os.path.join(FOLDER, "home")
LOG = os.path.join(FOLDER, "protocol.log")


def make_home():
    os.makedirs(os.path.join(HOME, "docs"))
    with open(os.path.join(HOME, "text.txt"), "wb") as out:
        out.write(b"first line\r\nsecond line\nno end")
    with open(os.path.join(HOME, "binary.bin"), "wb") as out:
        out.write(bytes(range(256)) * 4)
    for name in ["two  spaces.txt", "semi;colon.txt", "docs/readme.txt"]:
        with open(os.path.join(HOME, name), "wb") as out:
            out.write(name.encode())
    os.symlink("text.txt", os.path.join(HOME, "link.txt"))


def free_port():
    """A port nobody listens on now; vsftpd cannot be told to pick one itself."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def write_config(port):
    path = os.path.join(FOLDER, f"vsftpd-{port}.conf")
    user = pwd.getpwuid(os.getuid()).pw_name
    settings = {
        "listen": "YES", "listen_address": "127.0.0.1", "listen_port": port,
        "background": "NO", "run_as_launching_user": "YES", "ftp_username": user,
        "anonymous_enable": "YES", "anon_root": HOME, "local_enable": "NO",
        "write_enable": "NO", "port_enable": "NO", "pasv_enable": "YES",
        "seccomp_sandbox": "NO", "secure_chroot_dir": FOLDER,
        "xferlog_enable": "YES", "xferlog_std_format": "NO", "log_ftp_protocol": "YES",
        "vsftpd_log_file": LOG, "syslog_enable": "NO",
    }
    with open(path, "w") as out:
        out.writelines(f"{name}={value}\n" for name, value in settings.items())
    return path


def answers(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1) as probe:
            return probe.recv(64).startswith(b"220")
    except OSError:
        return False


def start():
    """Starts vsftpd on a free port; a port taken between the probe and the bind is retried."""
    for _ in range(5):
        port = free_port()
        server = subprocess.Popen([VSFTPD, write_config(port)], start_new_session=True,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)
        deadline = time.monotonic() + 5
        while server.poll() is None and time.monotonic() < deadline:
            if answers(port):
                return server, port
            time.sleep(0.02)
        if server.poll() is None:
            server.kill()
        message = server.stderr.read().decode(errors="replace").strip()
        server.wait()
    sys.exit(f"vsftpd did not start: {message or 'no message'}")


def main():
    make_home()
    server, port = start()

    def stop(*_):
        # vsftpd serves each session in a child process of its own session group.
        try:
            os.killpg(server.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        server.wait()
        shutil.rmtree(FOLDER, ignore_errors=True)
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    print(f"VSFTPD_PORT={port}")
    print(f"VSFTPD_HOME={HOME}")
    print(f"VSFTPD_LOG={LOG}")
    print("ready", flush=True)
    # Polled rather than waited for: the stop handler waits for the server itself, and two
    # waits on one process would block each other.
    while server.poll() is None:
        time.sleep(0.2)
    sys.exit("vsftpd ended before the test did")


if __name__ == "__main__":
    main()
