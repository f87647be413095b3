#pragma once

// What the window and webview groups answer, decoded and shaped without the
// toolkit: arguments, physical pixel values, monitor records and the theme.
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

#include "shell/core/error.hpp"
#include "shell/bridge/args.hpp"
#include "shell/bridge/registry.hpp"

namespace shell {
class App;
}

namespace shell::groups {

// The optional `label` argument naming another window or web view than the
// caller's: absent or null means the caller's own; anything else but a
// string is an error.
Result<std::optional<std::string>> label_arg(nlohmann::json const& args, std::string_view command);

// The label the command acts on: the `label` argument, or the caller's.
Result<std::string> target_label(nlohmann::json const& args, std::string_view command, std::string_view caller);

struct Point {
  double x = 0;
  double y = 0;
};

// {x, y}: two finite numbers.
Result<Point> point_arg(nlohmann::json const& args, std::string_view command);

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

// The toolkit half, in shell/gtk/groups/window.cpp, adds the commands that act on its windows
// and pages; the built-in list calls it once the application exists.
void add_window_commands(bridge::CommandGroup& group, App& application);

}  // namespace shell::groups
