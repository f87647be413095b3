"""HTTPS fixture servers for the end-to-end tests.

Each server binds 127.0.0.1, serves the pages it is given and records the
JSON bodies that pages POST to /report.
"""

import errno
import http.server
import json
import os
import ssl
import subprocess
import threading
import time


def make_certificate(directory):
    """A fresh self-signed certificate for 127.0.0.1: (cert path, key path)."""
    os.makedirs(directory, exist_ok=True)
    cert = os.path.join(directory, "cert.pem")
    key = os.path.join(directory, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
         "-keyout", key, "-out", cert, "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1", "-days", "2"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def bind(server_class, port, handler, patience_s=120):
    """server_class on 127.0.0.1:port (0: any free port)."""
    # A fixed port may still be held by a test of another build tree or by a
    # socket closing down: wait for it rather than fail.
    deadline = time.monotonic() + patience_s
    while True:
        try:
            return server_class(("127.0.0.1", port), handler)
        except OSError as e:
            if e.errno != errno.EADDRINUSE or port == 0 or time.monotonic() >= deadline:
                raise
            time.sleep(0.5)


def send_page(handler, page, headers=None):
    """A 200 answer of HTML text that is never cached, with extra headers."""
    body = page.encode("utf-8")
    handler.send_response(200)
    handler.send_header("Content-Type", "text/html; charset=utf-8")
    handler.send_header("Content-Length", str(len(body)))
    handler.send_header("Cache-Control", "no-store")
    for name, value in (headers or {}).items():
        handler.send_header(name, value)
    handler.end_headers()
    handler.wfile.write(body)


def read_json_body(handler):
    """A request's JSON body; a body that does not parse is kept as text."""
    body = handler.rfile.read(int(handler.headers.get("Content-Length", "0")))
    try:
        return json.loads(body)
    except ValueError:
        return {"unparsable": body.decode("utf-8", "replace")}


class Serving:
    """Serves from a thread of its own inside a with block, and is shut down
    at its end. A subclass hands its bound server to _serve."""

    def _serve(self, httpd, scheme):
        self._httpd = httpd
        self.port = httpd.server_address[1]
        self.origin = "%s://127.0.0.1:%d" % (scheme, self.port)
        self._thread = threading.Thread(target=httpd.serve_forever, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._httpd.shutdown()
        self._httpd.server_close()


class FixtureServer(Serving):
    def __init__(self, cert, key, port=0):
        self.pages = {}
        self.gates = {}  # path -> threading.Event a GET of it waits for
        self.reports = []
        self.posts = []  # (path, arrival time.monotonic(), parsed body)
        self.requests = []
        self._changed = threading.Condition()
        fixture = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                fixture._note(("GET", path))
                gate = fixture.gates.get(path)
                if gate is not None:
                    gate.wait(600)
                page = fixture.pages.get(path)
                if page is None:
                    self.send_error(404)
                    return
                send_page(self, page)

            def do_POST(self):
                parsed = read_json_body(self)
                arrived = time.monotonic()
                fixture._note(("POST", self.path))
                fixture._post(self.path, arrived, parsed)
                self.send_response(204)
                self.end_headers()

        httpd = bind(http.server.ThreadingHTTPServer, port, Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        httpd.socket = context.wrap_socket(httpd.socket, server_side=True)
        self._serve(httpd, "https")

    def _note(self, request):
        with self._changed:
            self.requests.append(request)
            self._changed.notify_all()

    def _post(self, path, arrived, body):
        with self._changed:
            self.posts.append((path, arrived, body))
            if path == "/report":
                self.reports.append(body)
            self._changed.notify_all()

    def wait_for_post(self, path, deadline, still_running):
        """(arrival time, body) of the first POST to path, or None when the
        deadline passes or still_running() turns false first."""
        with self._changed:
            while True:
                for posted, arrived, body in self.posts:
                    if posted == path:
                        return arrived, body
                if time.monotonic() >= deadline or not still_running():
                    return None
                self._changed.wait(0.5)

    def wait_for_report(self, deadline, still_running):
        """The first report, or None when the deadline passes or the app ends."""
        got = self.wait_for_post("/report", deadline, still_running)
        return None if got is None else got[1]

    def clear(self):
        with self._changed:
            self.posts.clear()
            self.reports.clear()
            self.requests.clear()
