#!/usr/bin/python3
"""SMTP test servers (aiosmtpd) on ports the system picks on 127.0.0.1, for the mail port
cases (started by the `fixture:` directive of run_case.py).

It prints NAME=value lines for the run's environment, then "ready", and serves until it
is terminated. Every server accepts the user joe with the password s3cret:

    SMTP_PLAIN     AUTH PLAIN and LOGIN in the clear, no STARTTLS
    SMTP_NO_EHLO   refuses EHLO (HELO works)
    SMTP_NO_PLAIN  refuses every AUTH PLAIN (AUTH LOGIN works)
    SMTP_TLS       offers STARTTLS, certificate for localhost and 127.0.0.1
    SMTP_WRONG     offers STARTTLS with a certificate for another name
    SMTPS          TLS from the first byte (localhost)
    SMTP_DROP      closes every connection after its first message
    SMTP_LOG       file where every server writes one line per AUTH attempt and message
    SSL_CERT_FILE  the test CA
"""
import asyncio
import logging
import os
import shutil
import signal
import ssl
import sys
import tempfile
import warnings

# aiosmtpd is Debian's package, installed for the system's Python.
if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
    os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from aiosmtpd.smtp import SMTP, AuthResult  # noqa: E402
from test_ca import make_ca  # noqa: E402

FOLDER = tempfile.mkdtemp(prefix="daxel-smtp-")
LOG = os.path.join(FOLDER, "smtp.log")


def log(line):
    with open(LOG, "a", encoding="latin-1") as out:
        out.write(line + "\n")


class Handler:
    def __init__(self, name, drop_after_message=False):
        self.name = name
        self.drop_after_message = drop_after_message

    async def handle_DATA(self, server, session, envelope):
        secure = "tls" if server.transport.get_extra_info("ssl_object") else "clear"
        who = getattr(session, "logged_in_as", "-") if session.authenticated else "-"
        log(f"{self.name} {secure} auth={who} from={envelope.mail_from} "
            f"to={','.join(envelope.rcpt_tos)} data={envelope.original_content!r}")
        if self.drop_after_message:
            asyncio.get_running_loop().call_later(0.05, server.transport.close)
        return "250 OK"


def authenticator(name, refuse_plain=False):
    def check(server, session, envelope, mechanism, auth_data):
        good = (auth_data.login == b"joe" and auth_data.password == b"s3cret"
                and not (refuse_plain and mechanism == "PLAIN"))
        log(f"{name} AUTH {mechanism} {auth_data.login.decode()} {'ok' if good else 'refused'}")
        if good:
            session.logged_in_as = auth_data.login.decode()
        # handled=False lets the server send its own 535 reply on a refusal.
        return AuthResult(success=good, handled=False)
    return check


class NoEhloSMTP(SMTP):
    async def smtp_EHLO(self, hostname):
        await self.push("502 5.5.1 EHLO not here")


async def serve(name, factory, ssl_context=None):
    server = await asyncio.get_running_loop().create_server(
        factory, host="127.0.0.1", port=0, ssl=ssl_context)
    port = server.sockets[0].getsockname()[1]
    return server, port


def smtp_factory(name, cls=SMTP, tls=None, refuse_plain=False, drop=False):
    return lambda: cls(Handler(name, drop), hostname="test.smtp", tls_context=tls,
                       auth_require_tls=False,
                       authenticator=authenticator(name, refuse_plain))


def server_context(certificate):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(*certificate)
    return context


def stop(*_):
    shutil.rmtree(FOLDER, ignore_errors=True)
    os._exit(0)


async def main():
    signal.signal(signal.SIGTERM, stop)
    ca_file, issue = make_ca(FOLDER)
    good = server_context(issue("localhost", "DNS:localhost,IP:127.0.0.1"))
    wrong = server_context(issue("wrong", "DNS:wrong.example"))
    servers = [
        ("SMTP_PLAIN", smtp_factory("plain"), None),
        ("SMTP_NO_EHLO", smtp_factory("noehlo", cls=NoEhloSMTP), None),
        ("SMTP_NO_PLAIN", smtp_factory("noplain", refuse_plain=True), None),
        ("SMTP_TLS", smtp_factory("starttls", tls=good), None),
        ("SMTP_WRONG", smtp_factory("wrongname", tls=wrong), None),
        ("SMTPS", smtp_factory("smtps"), good),
        ("SMTP_DROP", smtp_factory("drop", drop=True), None),
    ]
    running = []
    for name, factory, implicit in servers:
        server, port = await serve(name, factory, implicit)
        running.append(server)
        print(f"{name}={port}")
    open(LOG, "w").close()
    print(f"SMTP_LOG={LOG}")
    print(f"SSL_CERT_FILE={ca_file}")
    print("ready", flush=True)
    await asyncio.Event().wait()


if __name__ == "__main__":
    # Refused handshakes and dropped sessions are what the cases provoke: not worth a trace.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    warnings.simplefilter("ignore")
    asyncio.run(main())
