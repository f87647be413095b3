/*
 * Toolkit-free helpers the window and webview groups use to decode arguments and shape answers.
 * Logical values are multiplied by a scale clamped to at least 1 and turned into integers by
 * rounded. monitor_json and monitor_at_physical_point use the same scaling, so a monitor's record
 * and the hit test agree on its area. theme_name looks only at text.
 */
#include "shell/groups/window.hpp"

#include <cmath>
#include <limits>

#include "shell/bridge/args.hpp"

namespace shell::groups {
namespace {

using nlohmann::json;

// NaN and infinities become 0, and magnitudes beyond 9e15 are clamped, so llround only gets values
// that fit in int64. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int64_t rounded(double value) {
  if (!std::isfinite(value)) return 0;
  constexpr double limit = 9.0e15;  // well inside both double's exact range and int64
  if (value > limit) return static_cast<std::int64_t>(limit);
  if (value < -limit) return static_cast<std::int64_t>(-limit);
  return static_cast<std::int64_t>(std::llround(value));
}

// A zero or negative scale counts as 1, so values are never zeroed or flipped in sign.
int positive_scale(int scale) { return scale < 1 ? 1 : scale; }

// Only ASCII letters in text are folded to lower case; suffix is compared as it is, so it must
// already be lower case.
bool ends_with_ci(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

Result<std::string> target_label(bridge::CallContext const& call, std::string_view caller) {
  ORV_TRY(auto label, bridge::optional_string_field(call, "label"));
  // caller is copied only when no label was given.
  return label ? std::move(*label) : std::string(caller);
}

Result<Point> point_arg(json const& object, std::string_view command) {
  Point point;
  // x is checked before y, so an error names the first bad field. Integers pass is_number and are
  // read as doubles.
  for (auto [field, slot] : {std::pair{"x", &point.x}, std::pair{"y", &point.y}}) {
    auto it = object.find(field);
    if (it == object.end() || !it->is_number()) return bridge::invalid_arg(command, field, "a number");
    double value = it->get<double>();
    if (!std::isfinite(value)) return bridge::invalid_arg(command, field, "a finite number");
    *slot = value;
  }
  return point;
}

// For example, x 10.5 at scale 2 gives 21.
json physical_position(double x, double y, int scale) {
  int s = positive_scale(scale);
  return json{{"x", rounded(x * s)}, {"y", rounded(y * s)}};
}

json physical_size(double width, double height, int scale) {
  int s = positive_scale(scale);
  return json{{"width", rounded(width * s)}, {"height", rounded(height * s)}};
}

json monitor_json(MonitorInfo const& m) {
  return json{
      {"name", m.name ? json(*m.name) : json(nullptr)},
      {"size", physical_size(m.geometry.width, m.geometry.height, m.scale)},
      {"position", physical_position(m.geometry.x, m.geometry.y, m.scale)},
      {"workArea",
       {{"position", physical_position(m.workarea.x, m.workarea.y, m.scale)},
        {"size", physical_size(m.workarea.width, m.workarea.height, m.scale)}}},
      {"scaleFactor", positive_scale(m.scale)},
  };
}

// Each monitor is scaled by its own factor: x 1920 and width 1920 at scale 2 span 3840 to 7680.
// Where areas overlap, the first monitor in list order wins.
std::optional<std::size_t> monitor_at_physical_point(std::span<MonitorInfo const> monitors, Point point) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    MonitorInfo const& m = monitors[i];
    double s = positive_scale(m.scale);
    double left = m.geometry.x * s;
    double top = m.geometry.y * s;
    double right = left + m.geometry.width * s;
    double bottom = top + m.geometry.height * s;
    // Half-open: a point on the shared edge of two monitors belongs to one.
    if (point.x >= left && point.x < right && point.y >= top && point.y < bottom) return i;
  }
  return std::nullopt;
}

std::string_view theme_name(bool prefer_dark, std::string_view toolkit_theme) {
  // The checks ignore case, so "Adwaita-Dark" also counts as dark.
  if (prefer_dark || ends_with_ci(toolkit_theme, "-dark") || ends_with_ci(toolkit_theme, ":dark")) return "dark";
  return "light";
}

}  // namespace shell::groups
