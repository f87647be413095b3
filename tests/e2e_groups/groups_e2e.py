#!/usr/bin/python3
"""End-to-end cases of the command groups, run under tests/e2e/with-display.

    groups_e2e.py <case> --app <exe> --cert-dir <dir> --port <n> --artifacts <dir>
                  [--x-keys <exe>]

A case serves pages/<case>.js (after pages/common.js) as the frontend page
"/admin"; the page calls the group's commands and reports every outcome by
name, which the case compares with what it expects. A case may name a next
page, "/admin/next" from pages/<case>_next.js, that the first one navigates
to once it has reported. Every process this script starts is stopped by its
own handle; nothing else.
"""

import base64
import json
import os
import random
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
from fixture_server import FixtureServer, make_certificate  # noqa: E402
from harness import (DEADLINE_S, IMAGE_LIMIT_BASE64, MAX_ARGS_BYTES, App, check, compare, run_main,  # noqa: E402
                     tiny_png)

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>fixture</title></head>
<body><script>const FIXTURE = %(fixture)s;
%(common)s
%(script)s</script></body></html>
"""


def page(name, fixture):
    def read(file):
        with open(os.path.join(HERE, "pages", file), encoding="utf-8") as f:
            return f.read()
    # Values reach the page as JSON data, with '<' escaped so that no text
    # can end the script element.
    data = json.dumps(fixture).replace("<", "\\u003c")
    return PAGE % {"fixture": data, "common": read("common.js"), "script": read(name + ".js")}


def run_pages(opts, name, fixture=None, next_page=False):
    """Serves the case's page(s), runs the app, returns the reports."""
    cert, key = make_certificate(opts.cert_dir)
    fixture = dict(fixture or {})
    with FixtureServer(cert, key, opts.port) as server:
        server.pages["/admin"] = page(name, dict(fixture, report="/report",
                                                 next="/admin/next" if next_page else None))
        if next_page:
            server.pages["/admin/next"] = page(name + "_next", dict(fixture, report="/report-next", next=None))
        with App(opts.app, opts.artifacts, cwd=opts.artifacts) as app:
            deadline = time.monotonic() + DEADLINE_S
            reports = []
            for path in ["/report"] + (["/report-next"] if next_page else []):
                got = server.wait_for_post(path, deadline, app.running)
                check(got is not None, "no %s from the page; app stderr:\n%s" % (path, app.stderr()))
                reports.append(got[1]["results"])
            return reports


def invalid(field, command, expected):
    return "invalid args `%s` for command `%s`: expected %s" % (field, command, expected)


def case_path(opts):
    (results,) = run_pages(opts, "path")
    home = os.environ["HOME"]
    config = os.environ["XDG_CONFIG_HOME"]
    cache = os.environ["XDG_CACHE_HOME"]
    directory = "a base directory number (1 to 23) or name"
    compare(results, {
        "normalize": (True, "/a/b/d"),
        "normalize empty": (True, "."),
        "join": (True, "a/c"),
        "dirname": (True, "/a"),
        "extname": (True, ".c"),
        "extname hidden": (True, ""),
        "basename": (True, "file"),
        "is_absolute": (True, True),
        "resolve": (True, "/b"),
        "resolve relative": (True, os.path.join(os.path.realpath(opts.artifacts), "x")),
        "home": (True, home),
        "app config": (True, os.path.join(config, "com.marrowby.orv", "settings.json")),
        "app cache below": (True, os.path.join(cache, "com.marrowby.orv", "etc", "passwd")),
        "temp": (True, os.environ.get("TMPDIR", "/tmp").rstrip("/") or "/"),
        "bad directory": (False, invalid("directory", "resolve_directory", directory)),
        "bad directory number": (False, invalid("directory", "resolve_directory", directory)),
        "missing path": (False, invalid("path", "normalize", "a string")),
        "wrong type": (False, invalid("paths", "join", "an array of strings")),
        "wrong element": (False, invalid("paths", "resolve", "an array of strings")),
    }, "path page")


def case_event(opts):
    first, second = run_pages(opts, "event", next_page=True)
    target = ('{"kind": "Any"} or {"kind": "Window" or "Webview", "label": a string}')
    listen_id = first["listen"]["value"]
    any_id = first["listen any"]["value"]
    check(isinstance(listen_id, int) and isinstance(any_id, int) and listen_id != any_id,
          "listener ids: %r" % ((first.get("listen"), first.get("listen any")),))
    payload = {"n": 1, "text": "a\"b</script>"}
    compare(first, {
        "emit": (True, None),
        "delivered when emit answered": (True, 2),
        "emit_to other": (True, None),
        "emit_to self": (True, None),
        "unlisten": (True, None),
        "unlisten again": (False, "listener %d not found" % listen_id),
        # Both listeners get the broadcast, in registration order; the
        # emission to another window reaches neither; the one to this window
        # only the listener that named it; after unlisten only the other.
        "deliveries": (True, [["self", "shell-test:ping", payload], ["any", "shell-test:ping", payload],
                              ["self", "shell-test:ping", 3], ["any", "shell-test:ping", 4]]),
        "bad name": (False, invalid("event", "emit",
                                    "an event name of letters, digits, '-', '/', ':' and '_'")),
        "bad target": (False, invalid("target", "emit_to", target)),
        "missing handler": (False, invalid("handler", "listen", "a non-negative integer")),
    }, "event page")
    compare(second, {"old listener": (False, "listener %d not found" % any_id)}, "next document")


def case_image(opts):
    pixels = [200, 10, 20, 255, 0, 0, 0, 0, 9, 8, 7, 128, 1, 2, 3, 4]
    png = tiny_png(2, 2, pixels)
    png_path = os.path.join(os.path.realpath(opts.artifacts), "fixture.png")
    with open(png_path, "wb") as f:
        f.write(png)
    first, second = run_pages(opts, "image", {"png_bytes": list(png), "png_path": png_path}, next_page=True)
    rid = first["new"]["value"]
    compare(first, {
        "rgba": (True, [255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]),
        "size": (True, {"width": 3, "height": 2}),
        "rgba base64": (True, [255, 0, 0, 255, 0, 255, 0, 128]),
        "new wrong length": (False, "rgba holds 23 bytes, but a 3x2 image needs 24"),
        "new zero size": (False, "image too large"),
        "new bad byte": (False, invalid("rgba", "new", "an array of bytes (0 to 255) or base64 text")),
        "new huge": (False, "image too large"),
        "from_bytes size": (True, {"width": 2, "height": 2}),
        "from_bytes rgba": (True, pixels),
        "from_bytes garbage": (False, "unsupported image format"),
        "from_path size": (True, {"width": 2, "height": 2}),
        "from_path missing": (False, "cannot open %s.missing: No such file or directory" % png_path),
        "from_path folder": (False, "not a regular file: /"),
        "close": (True, None),
        "use after close": (False, "resource %d not found" % rid),
        "close again": (False, "resource %d not found" % rid),
        "bad rid": (False, invalid("rid", "rgba", "a non-negative integer")),
    }, "image page")
    truncated = first.get("from_bytes truncated", {})
    check(truncated.get("ok") is False and truncated.get("value", "").startswith("cannot decode png"),
          "from_bytes truncated: %r" % truncated)
    ids = [first[k]["value"] for k in ("new", "new base64", "from_bytes", "from_path")]
    check(all(isinstance(i, int) for i in ids) and len(set(ids)) == 4, "resource ids: %r" % ids)
    compare(second, {"old image": (False, "resource %d not found" % first["from_path"]["value"])}, "next document")


def fnv1a(data):
    h = 0x811c9dc5
    for b in data:
        h = ((h ^ b) * 0x01000193) & 0xffffffff
    return h


def case_image_sizes(opts):
    # Noise does not compress, so the PNG is about as large as its pixels.
    width, height = 1200, 1000
    pixels = random.Random(13).randbytes(width * height * 4)
    png = tiny_png(width, height, pixels)
    check(len(png) > 4_000_000, "the PNG is only %d bytes" % len(png))
    (results,) = run_pages(opts, "image_sizes", {
        "png_base64": base64.b64encode(png).decode("ascii"),
        "image_limit_base64": IMAGE_LIMIT_BASE64,
        "max_args_bytes": MAX_ARGS_BYTES,
    })
    size = {"width": width, "height": height}
    rgba = [len(pixels), fnv1a(pixels)]
    compare(results, {
        "png bytes": (True, len(png)),
        "size base64": (True, size),
        "rgba base64": (True, rgba),
        "close base64": (True, None),
        "size array": (True, size),
        "rgba array": (True, rgba),
        "close array": (True, None),
        "largest input": (False, "unsupported image format"),
        "args at the cap": (False, "image data too large"),
        "args over the cap": (False, "invalid args: larger than %d bytes" % MAX_ARGS_BYTES),
        "after the refusal": (True, "0.1.0"),
    }, "image sizes page")
    # The array form is several times the PNG, and still well inside the cap.
    array_bytes = results.get("array args bytes", {}).get("value", 0)
    check(3 * len(png) < array_bytes < MAX_ARGS_BYTES, "array arguments of %r bytes" % array_bytes)


CASES = {
    "path": case_path,
    "event": case_event,
    "image": case_image,
    "image_sizes": case_image_sizes,
}
# The window, webview and menu groups' cases, given this module's helpers.
import window_cases  # noqa: E402
CASES.update(window_cases.cases(sys.modules[__name__]))


def main():
    return run_main(CASES)


if __name__ == "__main__":
    sys.exit(main())
