"""A throw-away certificate authority for the TLS test servers, made with the openssl tool.

make_ca(folder) writes ca.pem and returns a function that issues a server certificate for
given subject alternative names: issue("localhost", "DNS:localhost,IP:127.0.0.1") gives
the paths of localhost.pem and localhost.key, signed by the CA.
"""
import os
import subprocess


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_ca(folder):
    key_options = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl("req", "-x509", *key_options, "-keyout", "ca.key", "-out", "ca.pem",
             "-days", "2", "-subj", "/CN=Daxel test CA",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign", cwd=folder)

    def issue(name, alternative_names):
        with open(os.path.join(folder, name + ".ext"), "w") as extensions:
            extensions.write(f"subjectAltName={alternative_names}\n")
        _openssl("req", *key_options, "-keyout", name + ".key", "-out", name + ".csr",
                 "-subj", f"/CN={name}", cwd=folder)
        _openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-CAcreateserial", "-out", name + ".pem", "-days", "2",
                 "-extfile", name + ".ext", cwd=folder)
        return os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key")

    return os.path.join(folder, "ca.pem"), issue
