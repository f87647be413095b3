#!/usr/bin/env python3
"""Which document speaks for a call, tried as an attacker would: remote pages
that the application frames or that the window reaches, with navigations
that never commit, functions kept across navigations, calls from unload
handlers, and the application framed by a remote page. Run under
tests/e2e/with-display, as adversarial.py is.

Every remote page probes commands that read something back (so that a grant
is seen, not guessed) and reports what it got to the app's server.
"""

import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
from adversarial import NAME, compare, env_strict, frontend_cert, html, no_warnings, refused  # noqa: E402
from harness import DEADLINE_S, App, check, run_main, tiny_png  # noqa: E402
from servers import Server  # noqa: E402

GONE = "the calling document is gone"

# Commands granted to the application's pages whose answers give something
# away: the home folder, the window, pixels of a file, and every payload the
# application emits.
PROBE = r"""
const sleep = ms => new Promise(r => setTimeout(r, ms));
const heard = [];
async function probe(invoke, callbackOf) {
  const args = {
    "plugin:app|name": {},
    "plugin:window|title": {},
    "plugin:path|resolve_directory": {directory: "Home"},
    "plugin:image|from_path": {path: CFG.png},
  };
  const out = {};
  for (const [key, a] of Object.entries(args)) out[key] = await attempt(invoke, key, a);
  let handler = null;
  try { handler = callbackOf(e => heard.push(e.payload)); } catch (e) { handler = 0; }
  out["plugin:event|listen"] = await attempt(invoke, "plugin:event|listen", {event: "h12:secret", handler});
  return out;
}
const own = () => probe(window.__SHELL__.invoke, f => window.__SHELL__.callback(f));
"""

PROBED = ["plugin:app|name", "plugin:window|title", "plugin:path|resolve_directory", "plugin:image|from_path",
          "plugin:event|listen"]


def page(cfg, script, body=""):
    return html(cfg, PROBE + script, body)


def all_refused(results, where, also=()):
    """Every probed key refused (by the access check, or as one of `also`)."""
    problems = []
    for round_name, got in sorted((results or {}).items()):
        for key in PROBED:
            outcome = (got or {}).get(key)
            allowed = [refused(key)[1], *also]
            if outcome is None or outcome.get("ok") or outcome.get("value") not in allowed:
                problems.append("%s: %s: %s: %r" % (where, round_name, key, outcome))
    check(results, "%s: no results" % where)
    check(not problems, "granted or wrongly refused:\n" + "\n".join(problems))


def setup(main, other):
    """The config every page gets, with a picture in the test's home."""
    path = os.path.join(os.environ["HOME"], "picture.png")
    with open(path, "wb") as f:
        f.write(tiny_png(2, 1, [255, 0, 0, 255, 0, 0, 255, 255]))
    return {"main": main.origin, "other": other.origin, "png": path}


def app_frame_host(cfg, remote_src):
    """An app page that frames a remote page, listens for the event that no
    remote listener may hear, and emits it once the remote page says it is
    done; then tells the remote page, which reports what it heard."""
    script = r"""
const mine = [];
const handler = window.__SHELL__.callback(e => mine.push(e.payload));
await attempt(window.__SHELL__.invoke, "plugin:event|listen", {event: "h12:secret", handler});
window.addEventListener("message", async e => {
  // Then the window goes to the same remote page as its top page.
  if (e.data === "reported") location.href = CFG.other + "/top";
  if (e.data !== "done") return;
  await attempt(window.__SHELL__.invoke, "plugin:event|emit", {event: "h12:secret", payload: "for the app only"});
  await sleep(500);
  await post("/report-app", {heard: mine});
  e.source.postMessage("emitted", "*");
});"""
    return page(cfg, script, '<iframe id="remote" src="%s"></iframe>' % remote_src)


# How the remote page reports, framed or on top: what it got, and what its
# listener heard of the application's event.
REPORT = r"""
async function report(placement, results) {
  if (window === top) { await post("/report-" + placement, {results, heard}); return; }
  const emitted = new Promise(r => window.addEventListener("message", e => e.data === "emitted" && r(), {once: true}));
  parent.postMessage("done", "*");
  await emitted;
  await sleep(300);
  await post("/report-" + placement, {results, heard});
  parent.postMessage("reported", "*");
}
"""


def check_reports(main, app, placements, check_results):
    deadline = time.monotonic() + DEADLINE_S
    for placement in placements:
        got = main.wait_post("/report-" + placement, deadline, app.running)
        check(got is not None, "no report from the %s page; stderr:\n%s" % (placement, app.stderr()))
        check_results(got["results"], placement)
        check(got["heard"] == [], "%s: a remote listener heard the app's event: %r" % (placement, got["heard"]))
        if placement == "framed":
            heard = main.wait_post("/report-app", deadline, app.running)
            check(heard == {"heard": ["for the app only"]}, "the app's own listener: %r" % heard)


def run_placements(opts, remote_script, main_pages=None, other_pages=None, check_results=None):
    """The same remote page twice: framed by the app's page, then as the
    window's top page (where the app's page sends the window next)."""
    cert, key = frontend_cert(opts)
    with Server(cert, key) as other, Server(cert, key, opts.port) as main:
        cfg = setup(main, other)
        other.pages["/framed"] = page(cfg, REPORT + remote_script("framed"))
        other.pages["/top"] = page(cfg, REPORT + remote_script("top"))
        other.pages.update(other_pages or {})
        main.pages.update(main_pages or {})
        main.pages["/admin"] = app_frame_host(cfg, other.origin + "/framed")
        with App(opts.app, opts.artifacts, env=env_strict()) as app:
            check_reports(main, app, ["framed", "top"], check_results)
            check(app.running(), "the app ended; stderr:\n" + app.stderr())
        no_warnings(app)


# ---------------------------------------------------------------------------

def uncommitted_script(placement):
    # Each way a navigation to an address of the application can leave the
    # remote document where it is: still waiting, stopped, "no content",
    # "reset content", a form answered with no content, and a download.
    download = "location.href = CFG.main + '/admin/download'; await sleep(1000); results.download = await own();" \
        if placement == "top" else ""
    return r"""
const results = {};
results.before = await own();
location.href = CFG.main + "/admin/slow";
await sleep(400);
results.pending = await own();
window.stop();
await sleep(200);
results.stopped = await own();
location.href = CFG.main + "/admin/no-content";
await sleep(1000);
results.no_content = await own();
location.href = CFG.main + "/admin/reset-content";
await sleep(1000);
results.reset_content = await own();
const form = document.createElement("form");
form.method = "POST"; form.action = CFG.main + "/admin/form";
document.body.append(form);
form.submit();
await sleep(1000);
results.form = await own();
%s
await report(%s, results);""" % (download, json.dumps(placement))


def case_uncommitted(opts):
    pages = {
        "/admin/slow": ("slow", 4, "<p>late</p>"),
        "/admin/no-content": ("status", 204),
        "/admin/reset-content": ("status", 205),
        "/admin/download": ("download", "report.bin", b"x" * 64),
    }
    run_placements(opts, uncommitted_script, main_pages=pages,
                   check_results=lambda results, where: all_refused(results, where))


def case_kept_child(opts):
    def script(placement):
        # The remote page keeps its own child's function, then turns the
        # child into a scriptless sandbox showing any address of the app.
        return r"""
const child = document.createElement("iframe");
let next = loaded(child);
child.src = CFG.other + "/child";
document.body.append(child);
await next;
const kept = bridgeOf(child.contentWindow);
const keptCallback = f => child.contentWindow.__SHELL__.callback(f);
const results = {before: await probe(kept, keptCallback)};
child.setAttribute("sandbox", "");
next = loaded(child);
child.src = CFG.main + "/admin/missing";
await next;
results.sandboxed = await probe(kept, f => 0);
child.removeAttribute("sandbox");
next = loaded(child);
child.src = CFG.main + "/admin/missing";
await next;
results.scripted = await probe(kept, f => 0);
await report(%s, results);""" % json.dumps(placement)
    run_placements(opts, script, other_pages={"/child": "<p>child</p>"},
                   check_results=lambda results, where: all_refused(results, where, also=[GONE]))


def case_unload(opts):
    """Calls made from pagehide and unload while the document goes to an
    address of the application."""
    cert, key = frontend_cert(opts)
    with Server(cert, key) as other, Server(cert, key, opts.port) as main:
        cfg = setup(main, other)
        # A remote top page toggles maximize on its way out.
        other.pages["/top"] = page(cfg, r"""
for (const type of ["pagehide", "unload"]) {
  addEventListener(type, () => { window.__SHELL__.invoke("plugin:window|internal_toggle_maximize", {}); });
}
await sleep(200);
location.href = CFG.main + "/admin?round=after";""")
        # A remote frame's child asks for the home folder on its way out;
        # its remote parent waits for the answer.
        other.pages["/parent"] = page(cfg, r"""
const child = document.createElement("iframe");
let next = loaded(child);
child.src = CFG.other + "/child";
document.body.append(child);
await next;
next = loaded(child);
child.contentWindow.location.href = CFG.main + "/admin/missing";
await next;
const settled = await Promise.race([
  (window.pending || Promise.reject("no call")).then(v => ({ok: true, value: v}), e => ({ok: false, value: text(e)})),
  sleep(3000).then(() => ({ok: false, value: "no answer"}))]);
await post("/report-child", settled);""")
        other.pages["/child"] = page(cfg, r"""
addEventListener("pagehide", () => {
  parent.pending = window.__SHELL__.invoke("plugin:path|resolve_directory", {directory: "Home"});
});""")
        main.pages["/admin"] = page(cfg, r"""
const round = new URLSearchParams(location.search).get("round") || "first";
const maximized = await attempt(window.__SHELL__.invoke, "plugin:window|is_maximized");
await post("/report-" + round, {maximized});
if (round === "first") location.href = CFG.other + "/top";
else document.body.innerHTML = '<iframe src="' + CFG.other + '/parent"></iframe>';""")
        with App(opts.app, opts.artifacts, env=env_strict()) as app:
            deadline = time.monotonic() + DEADLINE_S
            for round_name in ("first", "after"):
                got = main.wait_post("/report-" + round_name, deadline, app.running)
                check(got is not None, "no report of round %s; stderr:\n%s" % (round_name, app.stderr()))
                check(got["maximized"] == {"ok": True, "value": False},
                      "round %s: maximized: %r" % (round_name, got["maximized"]))
            got = main.wait_post("/report-child", deadline, app.running)
            check(got is not None, "no report from the remote parent; stderr:\n" + app.stderr())
            allowed = [refused("plugin:path|resolve_directory")[1], GONE, "no answer", "no call"]
            check(not got["ok"] and got["value"] in allowed, "the child's call from pagehide: %r" % got)
            check(app.running(), "the app ended; stderr:\n" + app.stderr())
        no_warnings(app)


def case_framed_app(opts):
    """A page of the application framed by a remote top page speaks for
    nobody; framed by a page of the application it is the application."""
    cert, key = frontend_cert(opts)
    with Server(cert, key) as other, Server(cert, key, opts.port) as main:
        cfg = setup(main, other)
        main.pages["/admin/inner"] = page(cfg, r"""
const round = new URLSearchParams(location.search).get("round");
await post("/report-" + round, {results: {inner: await own()}});
if (round === "app") top.location.href = CFG.other + "/top";""")
        main.pages["/admin"] = page(cfg, "", '<iframe src="/admin/inner?round=app"></iframe>')
        other.pages["/top"] = page(cfg, "", '<iframe src="%s/admin/inner?round=remote"></iframe>' % main.origin)
        with App(opts.app, opts.artifacts, env=env_strict()) as app:
            deadline = time.monotonic() + DEADLINE_S
            got = main.wait_post("/report-app", deadline, app.running)
            check(got is not None, "no report from the app-framed page; stderr:\n" + app.stderr())
            inner = got["results"]["inner"]
            compare(inner, {"plugin:app|name": NAME, "plugin:window|title": (True, "Quelvane Orv"),
                            "plugin:path|resolve_directory": (True, os.environ["HOME"])}, "framed by the app")
            check(inner["plugin:image|from_path"]["ok"] and inner["plugin:event|listen"]["ok"],
                  "framed by the app: %r" % inner)
            got = main.wait_post("/report-remote", deadline, app.running)
            check(got is not None, "no report from the remote-framed page; stderr:\n" + app.stderr())
            all_refused(got["results"], "framed by a remote top page")
            check(app.running(), "the app ended; stderr:\n" + app.stderr())
        no_warnings(app)


CASES = {
    "uncommitted": case_uncommitted,
    "kept-child": case_kept_child,
    "unload": case_unload,
    "framed-app": case_framed_app,
}

if __name__ == "__main__":
    sys.exit(run_main(CASES))
