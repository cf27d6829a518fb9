#!/usr/bin/python3
"""FTP test servers (pyftpdlib) on ports the system picks, for the FTP client's cases.

It prints NAME=value lines for the run's environment, then "ready", and serves until it
is terminated. Every server shares one home folder (FTP_HOME), readable anonymously and
writable by the user joe with the password p@ss:

    FTP_PORT       a complete server
    FTP_NO_PASV    refuses PASV (EPSV works)
    FTP_USER_230   logs joe in on USER alone, never asking for a password
    FTP_NO_MLSD    has no MLSD (LIST works)
    FTP_ELSEWHERE  its PASV replies name the address 203.0.113.9
    FTP_V6         a complete server on ::1 (absent when the machine has no IPv6 loopback)
    FTP_LOG        every command every server received, one line each
"""
import logging
import os
import shutil
import signal
import socket
import sys
import tempfile

if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
    os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])

from pyftpdlib.authorizers import DummyAuthorizer  # noqa: E402
from pyftpdlib.handlers import FTPHandler  # noqa: E402
from pyftpdlib.servers import FTPServer  # noqa: E402

FOLDER = tempfile.mkdtemp(prefix="daxel-ftp-")
HOME = os.path.join(FOLDER, "home")
LOG = os.path.join(FOLDER, "commands.log")


def make_home():
    os.makedirs(os.path.join(HOME, "docs", "inner"))
    with open(os.path.join(HOME, "text.txt"), "wb") as out:
        out.write(b"first line\r\nsecond line\nno end")
    with open(os.path.join(HOME, "binary.bin"), "wb") as out:
        out.write(bytes(range(256)) * 4)
    for name in ["two  spaces.txt", "semi;colon.txt", "docs/readme.txt"]:
        with open(os.path.join(HOME, name), "wb") as out:
            out.write(name.encode())


class LoggingHandler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        with open(LOG, "a") as out:
            out.write(f"{self.server.name} {cmd}\n")
        return super().pre_process_command(line, cmd, arg)


class NoPasvHandler(LoggingHandler):
    def ftp_PASV(self, line):
        self.respond("502 PASV not here.")


class User230Handler(LoggingHandler):
    def ftp_USER(self, line):
        self.username = line
        self.authenticated = True
        self.fs = self.abstracted_fs(HOME, self)
        self.respond("230 Logged in without a password.")


class NoMlsdHandler(LoggingHandler):
    def ftp_MLSD(self, path):
        self.respond("502 MLSD not here.")


class ElsewhereHandler(LoggingHandler):
    masquerade_address = "203.0.113.9"


def start(name, handler, host="127.0.0.1"):
    authorizer = DummyAuthorizer()
    authorizer.add_user("joe", "p@ss", HOME, perm="elradfmwMT")
    authorizer.add_anonymous(HOME)
    handler.authorizer = authorizer
    server = FTPServer((host, 0), handler)
    server.name = name
    print(f"{name}={server.socket.getsockname()[1]}")
    return server


def stop(*_):
    shutil.rmtree(FOLDER, ignore_errors=True)
    os._exit(0)


def main():
    signal.signal(signal.SIGTERM, stop)
    # A root handler of our own keeps the servers from logging every command to stderr.
    logging.basicConfig(level=logging.CRITICAL)
    make_home()
    open(LOG, "w").close()
    servers = [start("FTP_PORT", type("Plain", (LoggingHandler,), {})),
               start("FTP_NO_PASV", NoPasvHandler),
               start("FTP_USER_230", User230Handler),
               start("FTP_NO_MLSD", NoMlsdHandler),
               start("FTP_ELSEWHERE", ElsewhereHandler)]
    try:
        servers.append(start("FTP_V6", type("Six", (LoggingHandler,), {}), "::1"))
    except OSError:
        pass
    print(f"FTP_HOME={HOME}")
    print(f"FTP_LOG={LOG}")
    print("ready", flush=True)
    servers[0].serve_forever()


if __name__ == "__main__":
    main()
