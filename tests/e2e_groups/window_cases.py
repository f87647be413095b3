"""End-to-end cases of the window, webview and menu groups (see groups_e2e.py).

The "main" window of the test build: 1440 x 900 at scale 1 on a 1920 x 1080
screen with no window manager, title "Quelvane Orv", resizable, not
maximized. Without a window manager the window has no frame, so its outer
and inner geometry agree.
"""

import subprocess
import time

from harness import check, compare  # noqa: E402

SIZE = {"width": 1440, "height": 900}
SCREEN = {"width": 1920, "height": 1080}


def _is_point(value):
    return isinstance(value, dict) and set(value) == {"x", "y"} and all(isinstance(v, int) for v in value.values())


def _check_monitor(value, where):
    check(isinstance(value, dict) and value.get("size") == SCREEN and value.get("position") == {"x": 0, "y": 0}
          and value.get("scaleFactor") == 1 and set(value.get("workArea", {})) == {"position", "size"},
          "%s: %r" % (where, value))


def cases(g):
    """The cases, given the runner module (groups_e2e)."""
    run_pages, invalid = g.run_pages, g.invalid
    def case_window(opts):
        (r,) = run_pages(opts, "window")
        compare(r, {
            "get_all_windows": (True, ["main"]),
            "scale_factor": (True, 1),
            "inner_size": (True, SIZE),
            "outer_size": (True, SIZE),
            "is_fullscreen": (True, False),
            "is_minimized": (True, False),
            "is_maximized": (True, False),
            "is_decorated": (True, True),
            "is_resizable": (True, True),
            "is_maximizable": (True, True),
            "is_minimizable": (True, True),
            "is_closable": (True, True),
            "is_visible": (True, True),
            "is_enabled": (True, True),
            "title": (True, "Quelvane Orv"),
            "theme": (True, "light"),
            "is_always_on_top": (True, False),
            "title by label": (True, "Quelvane Orv"),
            "title of unknown": (False, "window other not found"),
            "title bad label": (False, invalid("label", "title", "a string")),
            "monitor outside": (True, None),
            "monitor bad point": (False, invalid("x", "monitor_from_point", "a number")),
            "start_dragging": (False, "Command plugin:window|start_dragging not allowed by ACL"),
            "activity_name": (False, "Command activity_name not found"),
            "toggle": (True, None),
            "maximized after toggle": (True, True),
            "toggle back": (True, None),
            "maximized after toggle back": (True, False),
            # The drag region: a single press asks for a move (refused), a
            # double press toggles; presses on a control, with another
            # button or outside the region do nothing.
            "maximized after single press": (True, False),
            "maximized after double press": (True, True),
            "maximized after double press on a control": (True, True),
            "maximized after double press of another button": (True, True),
            "maximized after double press outside": (True, True),
            "maximized after second double press": (True, False),
        }, "window page")
        check(r["is_focused"]["ok"] and isinstance(r["is_focused"]["value"], bool), "is_focused: %r" % r["is_focused"])
        for key in ("inner_position", "outer_position", "cursor_position"):
            check(r[key]["ok"] and _is_point(r[key]["value"]), "%s: %r" % (key, r[key]))
        check(r["inner_position"] == r["outer_position"], "positions: %r" % ((r["inner_position"], r["outer_position"]),))
        for key in ("current_monitor", "monitor at 10,10"):
            check(r[key]["ok"], "%s: %r" % (key, r[key]))
            _check_monitor(r[key]["value"], key)
        monitors = r["available_monitors"]
        check(monitors["ok"] and len(monitors["value"]) == 1, "available_monitors: %r" % monitors)
        _check_monitor(monitors["value"][0], "available_monitors")
        primary = r["primary_monitor"]
        check(primary["ok"], "primary_monitor: %r" % primary)
        if primary["value"] is not None:
            _check_monitor(primary["value"], "primary_monitor")

    def case_webview(opts):
        (r,) = run_pages(opts, "webview")
        compare(r, {
            "get_all_webviews": (True, [{"label": "main", "windowLabel": "main"}]),
            "webview_position": (True, {"x": 0, "y": 0}),
            "webview_size": (True, SIZE),
            "size by label": (True, SIZE),
            "size of unknown": (False, "webview nope not found"),
            "position bad label": (False, invalid("label", "webview_position", "a string")),
            "internal_toggle_devtools": (False, "Command internal_toggle_devtools not found"),
        }, "webview page")

    def case_menu(opts):
        (r,) = run_pages(opts, "menu")
        item = r["new item"]["value"][0]
        check(r["new item"]["value"][1] == "save", "new item: %r" % r["new item"])
        check(r["new check"]["ok"] and r["new check"]["value"][1] == "wrap", "new check: %r" % r["new check"])
        menu = r["new menu"]["value"][0]
        file_menu = r["new submenu"]["value"][0]
        check_rid = r["new check"]["value"][0]
        compare(r, {
            "append": (True, None),
            "items": (True, [
                {"rid": item, "id": "save", "kind": "MenuItem", "text": "Save", "enabled": True,
                 "accelerator": "CmdOrCtrl+S"},
                {"rid": check_rid, "id": "wrap", "kind": "Check", "text": "Wrap", "enabled": True, "checked": True},
            ]),
            "get": (True, {"rid": item, "id": "save", "kind": "MenuItem", "text": "Save", "enabled": True,
                           "accelerator": "CmdOrCtrl+S"}),
            "set_text": (True, None),
            "text": (True, "Save As"),
            "set_checked": (True, None),
            "is_checked": (True, False),
            "set_enabled": (True, None),
            "is_enabled": (True, False),
            "set_accelerator": (True, None),
            "bad accelerator": (False, 'invalid accelerator "Ctrl+Hyper": unknown key "Hyper"'),
            "menu as item": (False, "menu %d cannot be an item; use a Submenu" % menu),
            "wrong kind": (False, "resource %d is a MenuItem, not a menu or submenu" % item),
            "unknown kind": (False, invalid("kind", "new", "Menu, Submenu, MenuItem, Check, Icon or Predefined")),
            "macOS only": (True, None),
            "close image": (True, None),
            "icon items": (True, [{"rid": r["new icon"]["value"][0], "id": "pic", "kind": "Icon", "text": "Picture",
                                   "enabled": True, "icon": {"width": 16, "height": 16}}]),
            "icon from closed image": (False, "resource %d not found" % r["image"]["value"]),
            # The about item of the default menu: the package's name and
            # version; no publisher or copyright is configured.
            "about": (True, {"text": "About Quelvane Orv", "about": {
                "name": "Quelvane Orv", "version": "0.1.0", "shortVersion": None, "authors": [],
                "comments": None, "copyright": None, "license": None, "website": None, "websiteLabel": None,
                "credits": None}}),
            "webview position before": (True, {"x": 0, "y": 0}),
            "set_as_window_menu": (True, None),
            "set_as_app_menu": (True, None),
            "inner size after": (True, SIZE),
            "popup unknown window": (False, "window other not found"),
            "close": (True, None),
            "text after close": (False, "resource %d not found" % item),
        }, "menu page")
        check([s["text"] for s in r["default items"]["value"]] == ["File", "Edit", "View", "Window", "Help"],
              "default items: %r" % r["default items"])
        # The menu bar goes above the web view, which keeps the rest of the
        # window.
        after = r["webview position after"]["value"]
        size = r["webview size after"]["value"]
        check(_is_point(after) and after["x"] == 0 and after["y"] > 0, "webview position after: %r" % after)
        check(size == {"width": 1440, "height": 900 - after["y"]}, "webview size after: %r" % size)
        check(r["popup at"]["ok"], "popup at: %r" % r["popup at"])
        check(file_menu != menu, "rids")

    def case_menu_keys(opts):
        """The menu bar's accelerators, typed on the X server's keyboard once
        the page has set the bar up."""
        def type_keys(*combos):
            for combo in combos:
                done = subprocess.run([opts.x_keys, combo], capture_output=True, text=True)
                check(done.returncode == 0, "x_keys %s: %s" % (combo, done.stderr))

        cert, key = g.make_certificate(opts.cert_dir)
        with g.FixtureServer(cert, key, opts.port) as server:
            server.pages["/admin"] = g.page("menu_keys", {"report": "/report", "next": None})
            with g.App(opts.app, opts.artifacts, cwd=opts.artifacts) as app:
                deadline = time.monotonic() + g.DEADLINE_S
                ready = server.wait_for_post("/ready", deadline, app.running)
                check(ready is not None, "the page never got ready; app stderr:\n" + app.stderr())
                # The disabled item's keys first: its event must never come.
                type_keys("Control_L+o", "Control_L+s", "Control_L+Shift_L+w")
                ready = server.wait_for_post("/ready-popup", deadline, app.running)
                check(ready is not None, "the pop-up never got ready; app stderr:\n" + app.stderr())
                type_keys("Down", "Return")
                ready = server.wait_for_post("/ready-maximize", deadline, app.running)
                check(ready is not None, "the second pop-up never got ready; app stderr:\n" + app.stderr())
                type_keys("Down", "Return")
                got = server.wait_for_post("/report", deadline, app.running)
                check(got is not None, "no report from the page; app stderr:\n" + app.stderr())
        compare(got[1]["results"], {
            "set_as_window_menu": (True, None),
            "events": (True, [{"id": "save"}, {"id": "wrap"}]),
            "wrap checked": (True, True),
            "popup": (True, None),
            "popup events": (True, [{"id": "pick"}]),
            "maximized by the menu": (True, True),
            "events after maximize": (True, []),
        }, "menu keys page")

    def case_drag(opts):
        """Real clicks on a drag region; the window sits at the screen's
        origin, so page and screen positions agree."""
        cert, key = g.make_certificate(opts.cert_dir)
        with g.FixtureServer(cert, key, opts.port) as server:
            server.pages["/admin"] = g.page("drag", {"report": "/report", "next": None})
            with g.App(opts.app, opts.artifacts, cwd=opts.artifacts) as app:
                deadline = time.monotonic() + g.DEADLINE_S
                ready = server.wait_for_post("/ready", deadline, app.running)
                check(ready is not None, "the page never got ready; app stderr:\n" + app.stderr())
                steps = ["dblclick:100,30", "dblclick:340,30", "click:100,30", "dblclick:100,30"]
                done = subprocess.run([opts.x_keys, *steps], capture_output=True, text=True)
                check(done.returncode == 0, "x_keys: %s" % done.stderr)
                got = server.wait_for_post("/report", deadline, app.running)
                check(got is not None, "no report from the page; app stderr:\n" + app.stderr())
        compare(got[1]["results"], {
            "after double click": (True, True),
            "after control and single click": (True, True),
            "after second double click": (True, False),
            "presses": (True, 7),
        }, "drag page")

    return {"window": case_window, "webview": case_webview, "menu": case_menu, "menu_keys": case_menu_keys,
            "drag": case_drag}
