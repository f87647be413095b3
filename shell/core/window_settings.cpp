#include "shell/core/window_settings.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

namespace shell {
namespace {

using nlohmann::json;

// Field order of WindowSettings: the camelCase key and its other spellings.
struct FieldKeys {
  std::string_view camel;
  std::array<std::string_view, 2> others;
};

constexpr std::array<FieldKeys, 61> fields{{
    {"label", {}},
    {"create", {}},
    {"url", {}},
    {"userAgent", {"user-agent"}},
    {"dragDropEnabled", {"drag-drop-enabled"}},
    {"center", {}},
    {"x", {}},
    {"y", {}},
    {"width", {}},
    {"height", {}},
    {"minWidth", {"min-width"}},
    {"minHeight", {"min-height"}},
    {"maxWidth", {"max-width"}},
    {"maxHeight", {"max-height"}},
    {"preventOverflow", {"prevent-overflow"}},
    {"resizable", {}},
    {"maximizable", {}},
    {"minimizable", {}},
    {"closable", {}},
    {"title", {}},
    {"fullscreen", {}},
    {"focus", {}},
    {"focusable", {}},
    {"transparent", {}},
    {"maximized", {}},
    {"visible", {}},
    {"decorations", {}},
    {"alwaysOnBottom", {"always-on-bottom"}},
    {"alwaysOnTop", {"always-on-top"}},
    {"visibleOnAllWorkspaces", {"visible-on-all-workspaces"}},
    {"contentProtected", {"content-protected"}},
    {"skipTaskbar", {"skip-taskbar"}},
    {"windowClassname", {}},
    {"theme", {}},
    {"titleBarStyle", {"title-bar-style"}},
    {"trafficLightPosition", {"traffic-light-position"}},
    {"hiddenTitle", {"hidden-title"}},
    {"acceptFirstMouse", {"accept-first-mouse"}},
    {"tabbingIdentifier", {"tabbing-identifier"}},
    {"additionalBrowserArgs", {"additional-browser-args"}},
    {"shadow", {}},
    {"windowEffects", {"window-effects"}},
    {"incognito", {}},
    {"parent", {}},
    {"proxyUrl", {"proxy-url"}},
    {"zoomHotkeysEnabled", {"zoom-hotkeys-enabled"}},
    {"browserExtensionsEnabled", {"browser-extensions-enabled"}},
    {"useHttpsScheme", {"use-https-scheme"}},
    {"devtools", {}},
    {"backgroundColor", {"background-color"}},
    {"backgroundThrottling", {"background-throttling"}},
    {"javascriptDisabled", {"javascript-disabled"}},
    {"allowLinkPreview", {"allow-link-preview"}},
    {"disableInputAccessoryView", {"disable-input-accessory-view", "disable_input_accessory_view"}},
    {"dataDirectory", {"data-directory"}},
    {"dataStoreIdentifier", {"data-store-identifier"}},
    {"scrollBarStyle", {"scroll-bar-style"}},
    {"activityName", {"activity-name"}},
    {"createdByActivityName", {"created-by-activity-name"}},
    {"requestedBySceneIdentifier", {"requested-by-scene-identifier"}},
    {"generalAutofillEnabled", {"general-autofill-enabled"}},
}};

struct Spelling {
  std::string_view key;
  std::size_t field;
};

std::vector<Spelling> const& spelling_table() {
  static std::vector<Spelling> const table = [] {
    std::vector<Spelling> out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      out.push_back({fields[i].camel, i});
      for (auto other : fields[i].others) {
        if (!other.empty()) out.push_back({other, i});
      }
    }
    return out;
  }();
  return table;
}

std::vector<std::string_view> const& spelling_keys() {
  static std::vector<std::string_view> const keys = [] {
    std::vector<std::string_view> out;
    for (auto const& s : spelling_table()) out.push_back(s.key);
    return out;
  }();
  return keys;
}

std::optional<std::size_t> field_of(std::string_view key) {
  for (auto const& s : spelling_table()) {
    if (s.key == key) return s.field;
  }
  return std::nullopt;
}

std::unexpected<Error> json_error(std::string message) { return fail("Json", std::move(message)); }

std::string ticked(std::string_view key) { return "`" + std::string(key) + "`"; }

std::unexpected<Error> type_error(std::string_view expected, std::string_view key) {
  return json_error("invalid type: expected " + std::string(expected) + " for " + ticked(key));
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Thrown inside the parser callback to stop at the first structural fault;
// caught in read_window_settings and never let out.
struct Refusal {
  Error error;
};

Result<bool> as_bool(json const& v, std::string_view key) {
  if (!v.is_boolean()) return type_error("a boolean", key);
  return v.get<bool>();
}

Result<double> as_number(json const& v, std::string_view key) {
  if (!v.is_number()) return type_error("a number", key);
  return v.get<double>();
}

Result<std::string> as_text(json const& v, std::string_view key) {
  if (!v.is_string()) return type_error("a string", key);
  return v.get<std::string>();
}

Result<std::uint64_t> as_unsigned(json const& v, std::string_view key, std::uint64_t max, std::string_view what) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n <= max) return n;
  } else if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n >= 0 && static_cast<std::uint64_t>(n) <= max) return static_cast<std::uint64_t>(n);
  }
  return type_error(what, key);
}

Result<std::uint8_t> as_byte(json const& v, std::string_view key) {
  auto n = as_unsigned(v, key, 255, "an integer from 0 to 255");
  if (!n) return std::unexpected(n.error());
  return static_cast<std::uint8_t>(*n);
}

template <class T, class F>
Result<std::optional<T>> optional_of(json const& v, F&& read) {
  if (v.is_null()) return std::optional<T>();
  auto r = read(v);
  if (!r) return std::unexpected(r.error());
  return std::optional<T>(std::move(*r));
}

// Checks that an inner object has only the named members.
Result<void> only_members(json const& v, std::string_view key, std::initializer_list<std::string_view> names) {
  for (auto const& [name, value] : v.items()) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      std::string list;
      for (auto n : names) list += (list.empty() ? "" : ", ") + ticked(n);
      return json_error("unknown field " + ticked(name) + " in " + ticked(key) + ", expected one of " + list);
    }
  }
  return {};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<Color> as_color(json const& v, std::string_view key) {
  std::array<std::uint8_t, 4> bytes{0, 0, 0, 255};
  if (v.is_string()) {
    auto const& s = v.get_ref<std::string const&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
      return json_error("invalid colour for " + ticked(key) + ": expected \"#rrggbb\" or \"#rrggbbaa\"");
    }
    for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
      int hi = hex_digit(s[1 + 2 * i]);
      int lo = hex_digit(s[2 + 2 * i]);
      if (hi < 0 || lo < 0) return json_error("invalid hexadecimal digit in colour for " + ticked(key));
      bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
  } else if (v.is_array()) {
    if (v.size() != 3 && v.size() != 4) {
      return json_error("invalid colour for " + ticked(key) + ": expected 3 or 4 components");
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
      auto b = as_byte(v[i], key);
      if (!b) return std::unexpected(b.error());
      bytes[i] = *b;
    }
  } else {
    return type_error("a colour string or array", key);
  }
  return Color{bytes[0], bytes[1], bytes[2], bytes[3]};
}

Result<PreventOverflow> as_prevent_overflow(json const& v, std::string_view key) {
  if (v.is_boolean()) return PreventOverflow(v.get<bool>());
  if (!v.is_object()) return type_error("a boolean or a margin object", key);
  if (auto ok = only_members(v, key, {"width", "height"}); !ok) return std::unexpected(ok.error());
  if (!v.contains("width") || !v.contains("height")) {
    return json_error("missing field `width` or `height` in " + ticked(key));
  }
  constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
  auto w = as_unsigned(v["width"], key, max, "an unsigned 32-bit integer");
  if (!w) return std::unexpected(w.error());
  auto h = as_unsigned(v["height"], key, max, "an unsigned 32-bit integer");
  if (!h) return std::unexpected(h.error());
  return PreventOverflow(OverflowMargin{static_cast<std::uint32_t>(*w), static_cast<std::uint32_t>(*h)});
}

Result<LogicalPosition> as_position(json const& v, std::string_view key) {
  if (!v.is_object()) return type_error("a position object", key);
  if (auto ok = only_members(v, key, {"x", "y"}); !ok) return std::unexpected(ok.error());
  if (!v.contains("x") || !v.contains("y")) return json_error("missing field `x` or `y` in " + ticked(key));
  auto x = as_number(v["x"], key);
  if (!x) return std::unexpected(x.error());
  auto y = as_number(v["y"], key);
  if (!y) return std::unexpected(y.error());
  return LogicalPosition{*x, *y};
}

Result<WindowEffects> as_effects(json const& v, std::string_view key) {
  if (!v.is_object()) return type_error("an effects object", key);
  if (auto ok = only_members(v, key, {"effects", "state", "radius", "color"}); !ok) {
    return std::unexpected(ok.error());
  }
  WindowEffects out;
  if (auto it = v.find("effects"); it != v.end() && !it->is_null()) {
    if (!it->is_array()) return type_error("a list of effect names", key);
    for (auto const& e : *it) {
      auto name = as_text(e, key);
      if (!name) return std::unexpected(name.error());
      out.effects.push_back(std::move(*name));
    }
  }
  if (auto it = v.find("state"); it != v.end()) {
    auto r = optional_of<std::string>(*it, [&](json const& j) { return as_text(j, key); });
    if (!r) return std::unexpected(r.error());
    out.state = std::move(*r);
  }
  if (auto it = v.find("radius"); it != v.end()) {
    auto r = optional_of<double>(*it, [&](json const& j) { return as_number(j, key); });
    if (!r) return std::unexpected(r.error());
    out.radius = *r;
  }
  if (auto it = v.find("color"); it != v.end()) {
    auto r = optional_of<Color>(*it, [&](json const& j) { return as_color(j, key); });
    if (!r) return std::unexpected(r.error());
    out.color = *r;
  }
  return out;
}

Result<std::array<std::uint8_t, 16>> as_store_identifier(json const& v, std::string_view key) {
  if (!v.is_array() || v.size() != 16) return type_error("an array of 16 bytes", key);
  std::array<std::uint8_t, 16> out{};
  for (std::size_t i = 0; i < 16; ++i) {
    auto b = as_byte(v[i], key);
    if (!b) return std::unexpected(b.error());
    out[i] = *b;
  }
  return out;
}

Result<Url> as_url(json const& v, std::string_view key) {
  auto text = as_text(v, key);
  if (!text) return std::unexpected(text.error());
  auto url = Url::parse(*text);
  if (!url) return json_error("invalid address for " + ticked(key) + ": " + url.error().message);
  return url;
}

// Assigns the result of `read` to `member`, or passes the error on.
template <class M, class R>
Result<void> set(M& member, R&& read) {
  if (!read) return std::unexpected(read.error());
  member = std::move(*read);
  return {};
}

Result<void> read_field(std::size_t index, WindowSettings& w, json const& v) {
  std::string_view const key = fields[index].camel;
  auto b = [&](bool& m) { return set(m, as_bool(v, key)); };
  auto num = [&](double& m) { return set(m, as_number(v, key)); };
  auto opt_num = [&](std::optional<double>& m) {
    return set(m, optional_of<double>(v, [&](json const& j) { return as_number(j, key); }));
  };
  auto opt_text = [&](std::optional<std::string>& m) {
    return set(m, optional_of<std::string>(v, [&](json const& j) { return as_text(j, key); }));
  };
  switch (index) {
    case 0: return set(w.label, as_text(v, key));
    case 1: return b(w.create);
    case 2: {
      if (!v.is_string()) return type_error("an address or a path", key);
      w.url = read_window_url(v.get_ref<std::string const&>());
      return {};
    }
    case 3: return opt_text(w.user_agent);
    case 4: return b(w.drag_drop_enabled);
    case 5: return b(w.center);
    case 6: return opt_num(w.x);
    case 7: return opt_num(w.y);
    case 8: return num(w.width);
    case 9: return num(w.height);
    case 10: return opt_num(w.min_width);
    case 11: return opt_num(w.min_height);
    case 12: return opt_num(w.max_width);
    case 13: return opt_num(w.max_height);
    case 14:
      return set(w.prevent_overflow,
                 optional_of<PreventOverflow>(v, [&](json const& j) { return as_prevent_overflow(j, key); }));
    case 15: return b(w.resizable);
    case 16: return b(w.maximizable);
    case 17: return b(w.minimizable);
    case 18: return b(w.closable);
    case 19: return set(w.title, as_text(v, key));
    case 20: return b(w.fullscreen);
    case 21: return b(w.focus);
    case 22: return b(w.focusable);
    case 23: return b(w.transparent);
    case 24: return b(w.maximized);
    case 25: return b(w.visible);
    case 26: return b(w.decorations);
    case 27: return b(w.always_on_bottom);
    case 28: return b(w.always_on_top);
    case 29: return b(w.visible_on_all_workspaces);
    case 30: return b(w.content_protected);
    case 31: return b(w.skip_taskbar);
    case 32: return opt_text(w.window_classname);
    case 33:
      return set(w.theme, optional_of<Theme>(v, [&](json const& j) -> Result<Theme> {
                   auto t = as_text(j, key);
                   if (!t) return std::unexpected(t.error());
                   return lower_ascii(*t) == "dark" ? Theme::dark : Theme::light;
                 }));
    case 34: {
      auto t = as_text(v, key);
      if (!t) return std::unexpected(t.error());
      std::string lower = lower_ascii(*t);
      w.title_bar_style = lower == "overlay"       ? TitleBarStyle::overlay
                          : lower == "transparent" ? TitleBarStyle::transparent
                                                   : TitleBarStyle::visible;
      return {};
    }
    case 35:
      return set(w.traffic_light_position,
                 optional_of<LogicalPosition>(v, [&](json const& j) { return as_position(j, key); }));
    case 36: return b(w.hidden_title);
    case 37: return b(w.accept_first_mouse);
    case 38: return opt_text(w.tabbing_identifier);
    case 39: return opt_text(w.additional_browser_args);
    case 40: return b(w.shadow);
    case 41:
      return set(w.window_effects, optional_of<WindowEffects>(v, [&](json const& j) { return as_effects(j, key); }));
    case 42: return b(w.incognito);
    case 43: return opt_text(w.parent);
    case 44: return set(w.proxy_url, optional_of<Url>(v, [&](json const& j) { return as_url(j, key); }));
    case 45: return b(w.zoom_hotkeys_enabled);
    case 46: return b(w.browser_extensions_enabled);
    case 47: return b(w.use_https_scheme);
    case 48: return set(w.devtools, optional_of<bool>(v, [&](json const& j) { return as_bool(j, key); }));
    case 49: return set(w.background_color, optional_of<Color>(v, [&](json const& j) { return as_color(j, key); }));
    case 50:
      return set(w.background_throttling,
                 optional_of<BackgroundThrottling>(v, [&](json const& j) -> Result<BackgroundThrottling> {
                   auto t = as_text(j, key);
                   if (!t) return std::unexpected(t.error());
                   if (*t == "disabled") return BackgroundThrottling::disabled;
                   if (*t == "suspend") return BackgroundThrottling::suspend;
                   if (*t == "throttle") return BackgroundThrottling::throttle;
                   return json_error("unknown variant " + ticked(*t) + " for " + ticked(key) +
                                     ", expected one of `disabled`, `suspend`, `throttle`");
                 }));
    case 51: return b(w.javascript_disabled);
    case 52: return b(w.allow_link_preview);
    case 53: return b(w.disable_input_accessory_view);
    case 54:
      return set(w.data_directory, optional_of<std::filesystem::path>(v, [&](json const& j) -> Result<std::filesystem::path> {
                   auto t = as_text(j, key);
                   if (!t) return std::unexpected(t.error());
                   return std::filesystem::path(std::move(*t));
                 }));
    case 55:
      return set(w.data_store_identifier, optional_of<std::array<std::uint8_t, 16>>(v, [&](json const& j) {
                   return as_store_identifier(j, key);
                 }));
    case 56: {
      auto t = as_text(v, key);
      if (!t) return std::unexpected(t.error());
      if (*t == "default") {
        w.scroll_bar_style = ScrollBarStyle::standard;
      } else if (*t == "fluentOverlay") {
        w.scroll_bar_style = ScrollBarStyle::fluent_overlay;
      } else {
        return json_error("unknown variant " + ticked(*t) + " for " + ticked(key) +
                          ", expected one of `default`, `fluentOverlay`");
      }
      return {};
    }
    case 57: return opt_text(w.activity_name);
    case 58: return opt_text(w.created_by_activity_name);
    case 59: return opt_text(w.requested_by_scene_identifier);
    case 60: return b(w.general_autofill_enabled);
    default: return json_error("internal: no reader for field " + std::to_string(index));
  }
}

std::string unknown_field_message(std::string_view key) {
  std::string message = "unknown field " + ticked(key) + ", expected one of ";
  for (std::size_t i = 0; i < spelling_keys().size(); ++i) {
    if (i != 0) message += ", ";
    message += ticked(spelling_keys()[i]);
  }
  return message;
}

// Watches the parse: the top level's keys must be known spellings naming
// each field once, inner objects must not repeat a key, and nesting stays
// within the limit. A DOM keeps only the last of repeated keys, so repeats
// have to be caught here.
class KeyWatch {
 public:
  bool operator()(int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (depth >= window_settings_max_depth) {
          throw Refusal{Error{"Json", "nesting deeper than " + std::to_string(window_settings_max_depth) + " levels"}};
        }
        objects_.emplace_back(event == json::parse_event_t::object_start);
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        objects_.pop_back();
        break;
      case json::parse_event_t::key: on_key(parsed.get_ref<std::string const&>()); break;
      case json::parse_event_t::value: break;
    }
    return true;
  }

 private:
  struct Level {
    explicit Level(bool is_object) : object(is_object) {}
    bool object;
    std::vector<std::string> keys;
  };

  void on_key(std::string const& key) {
    if (objects_.size() == 1) {
      auto field = field_of(key);
      if (!field) throw Refusal{Error{"Json", unknown_field_message(key)}};
      if (seen_.test(*field)) throw Refusal{Error{"Json", "duplicate field " + ticked(fields[*field].camel)}};
      seen_.set(*field);
      return;
    }
    auto& keys = objects_.back().keys;
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
      throw Refusal{Error{"Json", "duplicate field " + ticked(key)}};
    }
    keys.push_back(key);
  }

  std::vector<Level> objects_;
  std::bitset<fields.size()> seen_;
};

}  // namespace

std::span<const std::string_view> window_settings_spellings() { return spelling_keys(); }

Result<WindowSettings> read_window_settings(std::string_view text) {
  if (text.size() > window_settings_max_bytes) {
    return json_error("window settings larger than " + std::to_string(window_settings_max_bytes) + " bytes");
  }
  json document;
  try {
    document = json::parse(text.begin(), text.end(), json::parser_callback_t(KeyWatch{}), true, false);
  } catch (Refusal& refusal) {
    return std::unexpected(std::move(refusal.error));
  } catch (json::exception const& e) {
    return json_error(e.what());
  }
  if (!document.is_object()) return json_error("invalid type: expected a window settings object");
  WindowSettings w;
  for (auto const& [key, value] : document.items()) {
    auto field = field_of(key);
    if (!field) return json_error(unknown_field_message(key));  // the watch has refused these already
    if (auto ok = read_field(*field, w, value); !ok) return std::unexpected(ok.error());
  }
  return w;
}

WindowUrl read_window_url(std::string_view text) {
  if (auto url = Url::parse(text)) {
    std::string scheme = url->scheme();
    if (scheme == "http" || scheme == "https") return ExternalAddress{std::move(*url)};
    return CustomProtocolAddress{std::move(*url)};
  }
  return AppRelativePath{std::filesystem::path(std::string(text))};
}

Result<Url> resolve_window_address(WindowUrl const& url, Url const& frontend) {
  if (auto const* path = std::get_if<AppRelativePath>(&url)) {
    if (path->path.native() == "index.html") return frontend;
    return frontend.resolve(path->path.native());
  }
  if (auto const* external = std::get_if<ExternalAddress>(&url)) return external->address;
  return std::get<CustomProtocolAddress>(url).address;
}

}  // namespace shell
