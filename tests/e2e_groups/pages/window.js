// The window group on the "main" window, then the drag-region script: a
// double press on a marked element toggles maximize, presses elsewhere do not.
run(async () => {
  const W = "plugin:window|";
  for (const name of ["get_all_windows", "scale_factor", "inner_size", "outer_size", "inner_position",
                      "outer_position", "is_fullscreen", "is_minimized", "is_maximized", "is_focused",
                      "is_decorated", "is_resizable", "is_maximizable", "is_minimizable", "is_closable",
                      "is_visible", "is_enabled", "title", "current_monitor", "primary_monitor",
                      "available_monitors", "cursor_position", "theme", "is_always_on_top"]) {
    await call(name, W + name, {});
  }
  await call("title by label", W + "title", {label: "main"});
  await call("title of unknown", W + "title", {label: "other"});
  await call("title bad label", W + "title", {label: 5});
  await call("monitor at 10,10", W + "monitor_from_point", {x: 10, y: 10});
  await call("monitor outside", W + "monitor_from_point", {x: -5, y: -5});
  await call("monitor bad point", W + "monitor_from_point", {x: "10", y: 10});
  await call("start_dragging", W + "start_dragging", {});
  await call("activity_name", W + "activity_name", {});

  await call("toggle", W + "internal_toggle_maximize", {});
  await call("maximized after toggle", W + "is_maximized", {});
  await call("toggle back", W + "internal_toggle_maximize", {});
  await call("maximized after toggle back", W + "is_maximized", {});

  // The script's calls go out as the event is dispatched, so a query made
  // after it is answered after them.
  const region = document.createElement("div");
  region.setAttribute("data-orv-drag-region", "");
  region.style.cssText = "position:absolute;left:0;top:0;width:300px;height:40px";
  const inner = document.createElement("span");
  const button = document.createElement("button");
  region.append(inner, button);
  document.body.append(region);
  const press = (target, detail, button = 0) =>
    target.dispatchEvent(new MouseEvent("mousedown", {bubbles: true, cancelable: true, button, detail}));

  press(inner, 1);
  await call("maximized after single press", W + "is_maximized", {});
  press(inner, 2);
  await call("maximized after double press", W + "is_maximized", {});
  press(button, 2);
  await call("maximized after double press on a control", W + "is_maximized", {});
  press(inner, 2, 2);
  await call("maximized after double press of another button", W + "is_maximized", {});
  press(document.body, 2);
  await call("maximized after double press outside", W + "is_maximized", {});
  press(region, 2);
  await call("maximized after second double press", W + "is_maximized", {});
});
