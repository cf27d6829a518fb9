#!/usr/bin/python3
"""A POP3 and IMAP server (dovecot, run in the foreground with a configuration of its own in
a temporary folder) holding one mailbox of test messages, for the pop:// and imap:// cases.

It prints NAME=value lines for the run's environment, then "ready", and serves until it
is terminated:

    POP_PORT, IMAP_PORT      plain ports that offer STLS and STARTTLS
    POPS_PORT, IMAPS_PORT    TLS from the first byte
    SSL_CERT_FILE            the test CA (the certificate names localhost only)

Users: joe (password s3cret) and quote (password q"uote), each with INBOX holding the
messages of MESSAGES in order, and joe with a mailbox named Other holding one message.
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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_ca import make_ca  # noqa: E402

FOLDER = tempfile.mkdtemp(prefix="daxel-mailbox-")
MESSAGES = [
    "Subject: first\n\nhello\n.\nafter the dot line\n",
    "Subject: long\n\n" + "x" * 20000 + "\nend\n",
    "Subject: third\n\n.leading dot\n..two dots\nlast\n",
]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def write_mbox(path, messages):
    with open(path, "w", encoding="latin-1") as out:
        for message in messages:
            out.write("From sender@example.org Thu Jan  1 00:00:00 2026\n")
            out.write(message)
            out.write("\n")


SERVER = None


def stop(*_):
    if SERVER:
        SERVER.terminate()
        SERVER.wait()
    shutil.rmtree(FOLDER, ignore_errors=True)
    os._exit(0)


def main():
    global SERVER
    signal.signal(signal.SIGTERM, stop)
    ca_file, issue = make_ca(FOLDER)
    certificate, key = issue("localhost", "DNS:localhost")
    # Mail processes may not run as root: as root, the mailboxes belong to nobody.
    if os.getuid() == 0:
        owner = pwd.getpwnam("nobody")
        uid, gid = owner.pw_uid, owner.pw_gid
    else:
        uid, gid = os.getuid(), os.getgid()
    for user in ["joe", "quote"]:
        home = os.path.join(FOLDER, "home", user)
        os.makedirs(os.path.join(home, "mail"))
        write_mbox(os.path.join(home, "mbox"), MESSAGES)
        if user == "joe":
            write_mbox(os.path.join(home, "mail", "Other"), ["Subject: other\n\nin Other\n"])
        for root, folders, files in os.walk(os.path.join(FOLDER, "home")):
            os.chown(root, uid, gid)
            for name in files:
                os.chown(os.path.join(root, name), uid, gid)
    os.chmod(FOLDER, 0o755)
    os.chmod(os.path.join(FOLDER, "home"), 0o755)
    with open(os.path.join(FOLDER, "passwd"), "w") as out:
        out.write("joe:{PLAIN}s3cret\n")
        out.write('quote:{PLAIN}q"uote\n')
    ports = {name: free_port() for name in ["POP_PORT", "POPS_PORT", "IMAP_PORT", "IMAPS_PORT"]}
    me = pwd.getpwuid(os.getuid()).pw_name
    config = os.path.join(FOLDER, "dovecot.conf")
    with open(config, "w") as out:
        out.write(f"""
base_dir = {FOLDER}/run
state_dir = {FOLDER}/state
log_path = {FOLDER}/dovecot.log
protocols = pop3 imap
listen = 127.0.0.1
ssl = yes
ssl_cert = <{certificate}
ssl_key = <{key}
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_failure_delay = 0
# Failed logins from a trusted network bring no growing delay on the next ones.
login_trusted_networks = 127.0.0.0/8
mail_location = mbox:~/mail:INBOX=~/mbox
first_valid_uid = {uid}
default_internal_user = {me if os.getuid() else "dovecot"}
default_login_user = {me if os.getuid() else "dovenull"}
passdb {{
  driver = passwd-file
  args = {FOLDER}/passwd
}}
userdb {{
  driver = static
  args = uid={uid} gid={gid} home={FOLDER}/home/%u
}}
service imap-login {{
  inet_listener imap {{
    port = {ports["IMAP_PORT"]}
  }}
  inet_listener imaps {{
    port = {ports["IMAPS_PORT"]}
    ssl = yes
  }}
}}
service pop3-login {{
  inet_listener pop3 {{
    port = {ports["POP_PORT"]}
  }}
  inet_listener pop3s {{
    port = {ports["POPS_PORT"]}
    ssl = yes
  }}
}}
""")
    SERVER = subprocess.Popen(["/usr/sbin/dovecot", "-F", "-c", config],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    for port in ports.values():
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
    for name, port in ports.items():
        print(f"{name}={port}")
    print(f"SSL_CERT_FILE={ca_file}")
    print("ready", flush=True)
    while True:
        signal.pause()


if __name__ == "__main__":
    main()
