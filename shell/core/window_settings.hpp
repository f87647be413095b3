#pragma once

// One window the shell creates (label, address, title, size limits, window
// and web-view switches) and the reader of its JSON form, in which window
// creation calls pass their options. Members hold the shell's defaults, so a
// field left out of the JSON keeps its default. The README lists the keys
// and inner forms the reader accepts.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/core/error.hpp"
#include "shell/core/url.hpp"

namespace shell {

// The title of a window whose settings give none.
inline constexpr std::string_view default_window_title = "Orv Shell";

// The three kinds of window address.
struct AppRelativePath {
  std::filesystem::path path;
  friend bool operator==(AppRelativePath const&, AppRelativePath const&) = default;
};
struct ExternalAddress {  // http or https
  Url address;
  friend bool operator==(ExternalAddress const&, ExternalAddress const&) = default;
};
struct CustomProtocolAddress {  // any other scheme
  Url address;
  friend bool operator==(CustomProtocolAddress const&, CustomProtocolAddress const&) = default;
};
using WindowUrl = std::variant<AppRelativePath, ExternalAddress, CustomProtocolAddress>;

struct OverflowMargin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(OverflowMargin const&, OverflowMargin const&) = default;
};
using PreventOverflow = std::variant<bool, OverflowMargin>;

enum class Theme { light, dark };
enum class TitleBarStyle { visible, transparent, overlay };
enum class BackgroundThrottling { disabled, suspend, throttle };
enum class ScrollBarStyle { standard, fluent_overlay };

struct LogicalPosition {
  double x = 0;
  double y = 0;
  friend bool operator==(LogicalPosition const&, LogicalPosition const&) = default;
};

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  friend bool operator==(Color const&, Color const&) = default;
};

struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Color> color;
  friend bool operator==(WindowEffects const&, WindowEffects const&) = default;
};

struct WindowSettings {
  std::string label = "main";
  bool create = true;
  WindowUrl url = AppRelativePath{"index.html"};
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<PreventOverflow> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = std::string(default_window_title);
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  std::optional<LogicalPosition> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffects> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<Url> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<Color> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::filesystem::path> data_directory;
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;

  friend bool operator==(WindowSettings const&, WindowSettings const&) = default;
};

// Limits of the serialised form: larger texts and deeper nesting are refused.
inline constexpr std::size_t window_settings_max_bytes = 1 << 20;
inline constexpr int window_settings_max_depth = 128;

// Every accepted key, in field order (camelCase first, then its other
// spellings).
std::span<const std::string_view> window_settings_spellings();

// Reads the serialised form. Errors (kind "Json") name the offending key:
// unknown keys (with the list of accepted ones), a field given twice (by its
// camelCase key), wrong value types, unknown enumerated values; malformed,
// too deep or too large input is refused too.
Result<WindowSettings> read_window_settings(std::string_view json);

// Reads one window address: an http(s) address is external, any other
// address that parses is a custom protocol, anything else is a path within
// the application.
WindowUrl read_window_url(std::string_view text);

// The address a window loads. "index.html" exactly stands for the frontend
// address itself; other application-relative paths are resolved against it;
// external and custom-protocol addresses are used as they are.
Result<Url> resolve_window_address(WindowUrl const& url, Url const& frontend);

}  // namespace shell
