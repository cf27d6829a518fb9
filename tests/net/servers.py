#!/usr/bin/env python3
"""Local web servers for the network test cases, on ports the system picks on 127.0.0.1.

Started by run_case.py for a case with the directive `;; fixture: net/servers.py`. It
prints one NAME=value line per environment variable the case gets, then "ready", and
serves until it is terminated:

    HTTP       http://127.0.0.1:PORT        plain HTTP
    HTTPS      https://localhost:PORT       a certificate signed by a test CA made here
    UNTRUSTED  https://localhost:PORT       a self-signed certificate nobody trusts
    REFUSED    http://127.0.0.1:PORT        a port nothing listens on
    SSL_CERT_FILE                           the test CA, which the client must trust
    no_proxy                                127.0.0.1 and localhost, past any proxy

Every server answers the files of tests/net/site under /files/ (Python's own file handler)
and the routes of Handler below for what files cannot show.
"""
import http.server
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

SITE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "site")
# Longer than the client's 15-second idle limit, so a stall is the client's to end.
STALL_SECONDS = 40


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes; without this each kept-alive request
    # would wait for the client's delayed acknowledgement.
    disable_nagle_algorithm = True
    # Requests served so far, for /requests.
    served = 0
    served_lock = threading.Lock()
    # Where /to-plain redirects: the plain HTTP server's address.
    plain_base = ""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=SITE, **kwargs)

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location, status=302):
        self.send_response(status)
        self.send_header("Location", location)
        body = b"redirect body, never the result\n"
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with Handler.served_lock:
            Handler.served += 1
        path = self.path.partition("?")[0]
        if path.startswith("/files/"):
            self.path = self.path[len("/files"):]
            return super().do_GET()
        if path == "/echo":
            # What the request carried: the target as sent, and the header names in order.
            names = " ".join(name for name in self.headers.keys())
            agent = self.headers.get("User-Agent", "")
            body = f"target: {self.path}\nheaders: {names}\nagent: {agent}\n".encode()
            return self.send_body(200, body)
        if path == "/requests":
            return self.send_body(200, str(Handler.served).encode())
        if path == "/drip":
            # Four bytes, one every five seconds: longer in all than the idle limit, never
            # idle for that long.
            self.send_response(200)
            self.send_header("Content-Length", "4")
            self.end_headers()
            for byte in b"drip":
                time.sleep(5)
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
            return
        if path == "/empty":
            return self.send_body(200, b"")
        if path == "/not-found":
            return self.send_body(404, b"<html><body>No such page</body></html>", "text/html")
        if path == "/server-error":
            return self.send_body(500, b"failed", "text/plain")
        if path.startswith("/chain/"):
            # /chain/N redirects N times with 301, 302, 303, 307 and 308 in turn, a
            # relative target each time, then serves hello.txt.
            hops = int(path[len("/chain/"):])
            if hops == 0:
                return self.redirect("/files/hello.txt", 302)
            status = [301, 302, 303, 307, 308][hops % 5]
            return self.redirect(f"/chain/{hops - 1}", status)
        if path == "/loop":
            return self.redirect("/loop")
        if path == "/to-plain":
            return self.redirect(self.plain_base + "/files/hello.txt")
        if path == "/to-file":
            return self.redirect("file:///etc/hostname")
        if path == "/to-credentials":
            return self.redirect(self.plain_base.replace("//", "//someone:secret@") + "/echo")
        if path == "/stall-headers":
            time.sleep(STALL_SECONDS)
            return
        if path == "/stall-body":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            time.sleep(STALL_SECONDS)
            return
        if path == "/short":
            # Announces 100 bytes, sends 10 and closes the connection.
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if path == "/cut-chunked":
            # A chunked body whose connection closes before the last chunk.
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.wfile.write(b"a\r\n0123456789\r\n")
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if path == "/binary":
            return self.send_body(200, bytes(range(256)) * 4, "application/octet-stream")
        return self.send_body(404, b"unknown route")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def start(handler, context=None):
    server = Server(("127.0.0.1", 0), handler)
    if context:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def make_certificates(folder):
    """A test CA, a certificate it signs for localhost and 127.0.0.1, and a self-signed one."""
    names = "subjectAltName=DNS:localhost,IP:127.0.0.1"
    # Elliptic-curve keys: made in milliseconds, where RSA keys take a good part of a second.
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"]
    openssl("req", "-x509", *key, "-nodes", "-keyout", "ca.key", "-out",
            "ca.pem", "-days", "2", "-subj", "/CN=Daxel test CA", cwd=folder)
    openssl("req", *key, "-nodes", "-keyout", "server.key", "-out",
            "server.csr", "-subj", "/CN=localhost", cwd=folder)
    with open(os.path.join(folder, "names.ext"), "w") as ext:
        ext.write(names + "\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "names.ext",
            cwd=folder)
    openssl("req", "-x509", *key, "-nodes", "-keyout", "self.key", "-out",
            "self.pem", "-days", "2", "-subj", "/CN=localhost", "-addext", names, cwd=folder)


def tls_context(folder, certificate, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, certificate), os.path.join(folder, key))
    return context


def unused_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main():
    folder = tempfile.mkdtemp(prefix="daxel-net-")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        make_certificates(folder)
        http_port = start(Handler)
        Handler.plain_base = f"http://127.0.0.1:{http_port}"
        https_port = start(Handler, tls_context(folder, "server.pem", "server.key"))
        untrusted_port = start(Handler, tls_context(folder, "self.pem", "self.key"))
        print(f"HTTP=http://127.0.0.1:{http_port}")
        print(f"HTTPS=https://localhost:{https_port}")
        print(f"UNTRUSTED=https://localhost:{untrusted_port}")
        print(f"REFUSED=http://127.0.0.1:{unused_port()}")
        print(f"SSL_CERT_FILE={os.path.join(folder, 'ca.pem')}")
        print("no_proxy=127.0.0.1,localhost")
        print("ready", flush=True)
        while True:
            time.sleep(3600)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
