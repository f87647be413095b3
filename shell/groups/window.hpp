#pragma once

// What the window and webview groups answer, decoded and shaped without the
// toolkit: arguments, physical pixel values, monitor records and the theme;
// and the window group's page script, the drag regions.
//
// Physical pixels are the toolkit's logical (application) pixels times the
// scale factor that applies: the window's for window and web view values,
// the monitor's own for a monitor record. Values are rounded to integers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/bridge/registry.hpp"
#include "shell/core/error.hpp"

namespace shell {
class App;
}

namespace shell::groups {

// The label the call acts on: its optional `label` argument naming another
// window or web view, or, when that is absent or null, `caller` (the call's
// window or web view label); anything else but a string is an error.
Result<std::string> target_label(bridge::CallContext const& call, std::string_view caller);

struct Point {
  double x = 0;
  double y = 0;
};

// {x, y}: two finite numbers, in a call's arguments or an object inside them;
// errors name `command`.
Result<Point> point_arg(nlohmann::json const& object, std::string_view command);

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct MonitorInfo {
  std::optional<std::string> name;
  Rect geometry;  // logical pixels
  Rect workarea;  // logical pixels
  int scale = 1;
};

// {x, y} and {width, height} in physical pixels.
nlohmann::json physical_position(double x, double y, int scale);
nlohmann::json physical_size(double width, double height, int scale);

// {name, size, position, workArea: {position, size}, scaleFactor}.
nlohmann::json monitor_json(MonitorInfo const& monitor);

// The first monitor whose physical area holds the physical point.
std::optional<std::size_t> monitor_at_physical_point(std::span<MonitorInfo const> monitors, Point point);

// "dark" when the toolkit prefers a dark variant or the theme's name says it
// is one ("Adwaita-dark", "Adwaita:dark"); "light" otherwise.
std::string_view theme_name(bool prefer_dark, std::string_view toolkit_theme);

// The page script the shell adds to every frame of every window (at document
// start): drag regions. Pressing the primary button on an element that
// carries the attribute `data-orv-drag-region` (or inside one) asks the
// window to start a move; pressing it a second time in a row (a double
// click) toggles maximize. A press on or inside an interactive control
// (links, buttons, form fields, editable content, widgets by role) is left to
// the control, even inside a region. The calls go through the bridge like
// any other: each frame's calls are judged by that frame's own origin.
//
// The script is constant text, never built from values; it is the one place
// that spells the attribute and the keys of the commands it calls.
inline constexpr std::string_view drag_region_script = R"js((() => {
  "use strict";
  const region = "[data-orv-drag-region]";
  const controls = "a[href], button, input, select, textarea, label, summary, option, video, audio, " +
      "[contenteditable]:not([contenteditable='false']), [role='button'], [role='link'], [role='checkbox'], " +
      "[role='menuitem'], [role='tab'], [role='textbox'], [role='slider'], [role='switch']";
  const call = (command) => {
    const shell = window.__SHELL__;
    if (!shell || typeof shell.invoke !== "function") return;
    shell.invoke(command, {}).catch(() => {});
  };
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0) return;
    const target = event.target;
    if (!(target instanceof Element) || !target.closest(region) || target.closest(controls)) return;
    if (event.detail === 2) {
      call("plugin:window|internal_toggle_maximize");
    } else if (event.detail <= 1) {
      call("plugin:window|start_dragging");
    }
  }, true);
})();
)js";

// The toolkit half, in shell/gtk/groups/window.cpp, adds the commands: they
// read the toolkit's windows. The built-in list calls it once the
// application exists.
void add_window_commands(bridge::CommandGroup& group, App& application);

}  // namespace shell::groups
