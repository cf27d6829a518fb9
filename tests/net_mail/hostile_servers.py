#!/usr/bin/python3
"""Scripted servers that misbehave, one behaviour a port, for the clients' robustness cases.

It prints NAME=port lines, then "ready", and serves until it is terminated:

    ENDLESS_LINE   a greeting line that never ends
    ENDLESS_REPLY  a greeting of continuation lines that never ends
    STALLED_REPLY  half a greeting, then silence
    POP_2500       a POP3 server whose STAT reports 2500 messages
    POP_CUT        a POP3 server that closes in the middle of the second RETR
    IMAP_HUGE      an IMAP server announcing a literal of 99,999,999,999 bytes
    FULL_BACKLOG   a listener that never accepts, its queue filled
"""
import os
import socket
import socketserver
import sys
import threading
import time

if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
    os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])


class Base(socketserver.StreamRequestHandler):
    def send(self, text):
        self.wfile.write(text.encode() if isinstance(text, str) else text)
        self.wfile.flush()

    def command(self):
        return self.rfile.readline().decode("latin-1").strip()


class EndlessLine(Base):
    def handle(self):
        chunk = b"x" * 65536
        self.send("220 ")
        while True:
            self.send(chunk)


class EndlessReply(Base):
    def handle(self):
        while True:
            self.send("220-more\r\n" * 1000)


class StalledReply(Base):
    def handle(self):
        self.send("220-half")
        time.sleep(60)


class Pop(Base):
    def handle(self):
        self.send("+OK ready\r\n")
        while True:
            line = self.command()
            if not line:
                return
            verb = line.split(" ")[0].upper()
            if verb == "STAT":
                self.send(f"+OK {self.server.count} 0\r\n")
            elif verb == "RETR":
                number = int(line.split(" ")[1])
                if number == 2 and self.server.cut:
                    self.send("+OK\r\nSubject: cut\r\n\r\nhalf of it")
                    return
                self.send(f"+OK\r\nmessage {number}\r\n.\r\n")
            elif verb == "CAPA":
                self.send("-ERR no\r\n")
            else:
                self.send("+OK\r\n")


class ImapHuge(Base):
    def handle(self):
        self.send("* OK ready\r\n")
        while True:
            line = self.command()
            if not line:
                return
            tag, verb = line.split(" ")[:2]
            if verb.upper() == "CAPABILITY":
                self.send(f"* CAPABILITY IMAP4rev1\r\n{tag} OK done\r\n")
            elif verb.upper() == "FETCH":
                self.send("* 1 FETCH (BODY[] {99999999999}\r\n")
                while True:
                    self.send(b"y" * 65536)
            else:
                self.send(f"{tag} OK done\r\n")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def start(name, handler, **settings):
    server = Server(("127.0.0.1", 0), handler)
    for key, value in settings.items():
        setattr(server, key, value)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"{name}={server.server_address[1]}")


def full_backlog():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    port = listener.getsockname()[1]
    fillers = []
    # Connections nobody accepts until the queue refuses more: later ones wait for a
    # handshake that never completes.
    for _ in range(8):
        filler = socket.socket()
        filler.setblocking(False)
        filler.connect_ex(("127.0.0.1", port))
        fillers.append(filler)
    time.sleep(0.2)
    print(f"FULL_BACKLOG={port}")
    return listener, fillers


def main():
    start("ENDLESS_LINE", EndlessLine)
    start("ENDLESS_REPLY", EndlessReply)
    start("STALLED_REPLY", StalledReply)
    start("POP_2500", Pop, count=2500, cut=False)
    start("POP_CUT", Pop, count=3, cut=True)
    start("IMAP_HUGE", ImapHuge)
    kept = full_backlog()
    print("ready", flush=True)
    while kept:
        time.sleep(3600)


if __name__ == "__main__":
    main()
