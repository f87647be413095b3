"""Local fixture servers for the adversarial end-to-end cases: HTTPS or
plain HTTP on 127.0.0.1, pages, redirects, extra headers, POST hooks that run
before the page gets its answer, and a record of failed TLS handshakes (the
sign that a client tried and refused the certificate).
"""

import datetime
import http.server
import os
import ssl
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
from fixture_server import Serving, bind, read_json_body, send_page  # noqa: E402


def make_certificate(directory, name="cert", host="127.0.0.1", expired=False):
    """A self-signed certificate: (cert path, key path). `host` is an IP
    address or a DNS name; an expired one ended yesterday."""
    import ipaddress
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    os.makedirs(directory, exist_ok=True)
    key = ec.generate_private_key(ec.SECP256R1())
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, host)])
    try:
        alt = x509.IPAddress(ipaddress.ip_address(host))
    except ValueError:
        alt = x509.DNSName(host)
    now = datetime.datetime.now(datetime.timezone.utc)
    start, end = (now - datetime.timedelta(days=3), now - datetime.timedelta(days=1)) if expired else (
        now - datetime.timedelta(hours=1), now + datetime.timedelta(days=2))
    cert = (x509.CertificateBuilder().subject_name(subject).issuer_name(subject)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(start).not_valid_after(end)
            .add_extension(x509.SubjectAlternativeName([alt]), critical=False)
            .sign(key, hashes.SHA256()))
    cert_path = os.path.join(directory, name + ".pem")
    key_path = os.path.join(directory, name + "-key.pem")
    with open(key_path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    with open(cert_path, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    return cert_path, key_path


class Server(Serving):
    """pages: path -> html text, or (html, {header: value}), or one of
    ("redirect", location), ("status", code) (no body), ("slow", seconds,
    html) (answered that much later), ("download", file name, bytes) (an
    attachment)."""

    def __init__(self, cert=None, key=None, port=0):
        self.pages = {}
        self.hooks = {}  # POST path -> fn(body), run before the answer
        self.posts = []  # (path, body)
        self.gets = []
        self.tls_failures = 0
        self._changed = threading.Condition()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                server._note(lambda: server.gets.append(self.path))
                page = server.pages.get(path)
                headers = {}
                if isinstance(page, tuple) and page[0] == "redirect":
                    self.send_response(302)
                    self.send_header("Location", page[1])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                if isinstance(page, tuple) and page[0] == "status":
                    self.send_response(page[1])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                if isinstance(page, tuple) and page[0] == "download":
                    self.send_response(200)
                    self.send_header("Content-Type", "application/octet-stream")
                    self.send_header("Content-Disposition", 'attachment; filename="%s"' % page[1])
                    self.send_header("Content-Length", str(len(page[2])))
                    self.end_headers()
                    self.wfile.write(page[2])
                    return
                if isinstance(page, tuple) and page[0] == "slow":
                    time.sleep(page[1])
                    page = page[2]
                if isinstance(page, tuple):
                    page, headers = page
                if page is None:
                    self.send_error(404)
                    return
                send_page(self, page, headers)

            def do_POST(self):
                parsed = read_json_body(self)
                hook = server.hooks.get(self.path)
                if hook is not None:
                    hook(parsed)
                server._note(lambda: server.posts.append((self.path, parsed)))
                self.send_response(204)
                # Pages of other origins post too (no-cors); they read nothing.
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()

        tls = None
        if cert is not None:
            tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            tls.load_cert_chain(cert, key)

        class Http(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                # A page that stopped waiting for a slow answer closed its
                # connection; nothing to report.
                if not isinstance(sys.exc_info()[1], ConnectionError):
                    super().handle_error(request, client_address)

            def finish_request(self, request, client_address):
                if tls is not None:
                    try:
                        request = tls.wrap_socket(request, server_side=True)
                    except (ssl.SSLError, OSError):
                        server._note(server._tls_failed)
                        return
                super().finish_request(request, client_address)

        self._serve(bind(Http, port, Handler), "https" if tls else "http")

    def _tls_failed(self):
        self.tls_failures += 1

    def _note(self, change):
        with self._changed:
            change()
            self._changed.notify_all()

    def wait(self, predicate, deadline, still_running=lambda: True):
        """predicate()'s first true value, or None at the deadline or when
        still_running() turns false."""
        with self._changed:
            while True:
                value = predicate()
                if value:
                    return value
                if time.monotonic() >= deadline or not still_running():
                    return None
                self._changed.wait(0.25)

    def posted(self, path):
        return [body for p, body in self.posts if p == path]

    def wait_post(self, path, deadline, still_running=lambda: True, count=1):
        got = self.wait(lambda: len(self.posted(path)) >= count and self.posted(path), deadline, still_running)
        return None if got is None else got[count - 1]
