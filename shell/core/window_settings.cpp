/*
 * Turns the JSON form of a window's settings into a WindowSettings record, and classifies and
 * resolves window addresses. read_window_settings parses with a KeyWatch callback, which throws a
 * Refusal at the first unknown top-level key, field given twice, repeated inner key or over-deep
 * nesting. It then maps each top-level member through the `fields` table to its `fill` function.
 * Each `fill` runs a per-type reader (as_bool, as_color, as_effects and so on) into the record.
 * The spelling table derived from `fields` is shared by the watch, the second pass and the error
 * messages, so adding a row to `fields` is enough to add a key.
 */
#include "shell/core/window_settings.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell {
namespace {

using nlohmann::json;

std::unexpected<Error> json_error(std::string message) { return fail(ErrorKind::json, std::move(message)); }

std::string ticked(std::string_view key) { return "`" + std::string(key) + "`"; }

// Produces the uniform type message, for example `invalid type: expected a boolean for `center``
// when a number is given for that key.
std::unexpected<Error> type_error(std::string_view expected, std::string_view key) {
  return json_error("invalid type: expected " + std::string(expected) + " for " + ticked(key));
}

// Folds only ASCII letters and leaves any other byte as it is, so the case-insensitive
// enumerations fold ASCII spellings only.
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

// The readers of one value type: each checks the JSON value and names the
// field by `key` when it refuses it.

Result<bool> as_bool(json const& v, std::string_view key) {
  if (!v.is_boolean()) return type_error("a boolean", key);
  return v.get<bool>();
}

Result<double> as_number(json const& v, std::string_view key) {
  if (!v.is_number()) return type_error("a number", key);
  // Integers and floating-point numbers are both read as double.
  return v.get<double>();
}

Result<std::string> as_text(json const& v, std::string_view key) {
  if (!v.is_string()) return type_error("a string", key);
  return v.get<std::string>();
}

Result<std::filesystem::path> as_path(json const& v, std::string_view key) {
  ORV_TRY(auto text, as_text(v, key));
  return std::filesystem::path(std::move(text));
}

Result<WindowUrl> as_window_url(json const& v, std::string_view key) {
  if (!v.is_string()) return type_error("an address or a path", key);
  // read_window_url classifies any text and never fails, so only a value that is not a string is
  // refused here.
  return read_window_url(v.get_ref<std::string const&>());
}

Result<Url> as_url(json const& v, std::string_view key) {
  ORV_TRY(auto text, as_text(v, key));
  auto url = Url::parse(text);
  // Passes on the parser's own message, so the error says both which key was refused and why the
  // address did not parse.
  if (!url) return json_error("invalid address for " + ticked(key) + ": " + url.error().message);
  return url;
}

// Accepts only JSON integers within 0..max. Floating-point values such as 3.0, negative integers,
// values above max and non-numbers all fall through to the same type error worded by `what`.
Result<std::uint64_t> as_unsigned(json const& v, std::string_view key, std::uint64_t max, std::string_view what) {
  // The unsigned test comes first because nlohmann reports unsigned values as integers too; the
  // signed branch therefore sees only values that were stored as signed.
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
  // For example 200 gives byte 200, while 256 and -1 are both refused with "expected an integer
  // from 0 to 255".
  ORV_TRY(auto n, as_unsigned(v, key, 255, "an integer from 0 to 255"));
  return static_cast<std::uint8_t>(n);
}

// Bytes of a JSON array into `out`, from its start.
Result<void> read_bytes(json const& v, std::string_view key, std::span<std::uint8_t> out) {
  // Writes out[i] for every array element, so callers must check the array length against `out`
  // before calling: as_color allows 3 or 4 elements into 4 bytes, and as_store_identifier requires
  // exactly 16.
  for (std::size_t i = 0; i < v.size(); ++i) {
    ORV_TRY(out[i], as_byte(v[i], key));
  }
  return {};
}

// Enumerations spelt in any case; a text matching none is the first value.
template <class T>
Result<T> as_folded(json const& v, std::string_view key, std::initializer_list<std::pair<std::string_view, T>> names) {
  // The table names are compared with the lower-cased text, so every name passed in must itself be
  // lower case; all the calls below keep that.
  ORV_TRY(auto text, as_text(v, key));
  std::string lower = lower_ascii(text);
  for (auto const& [name, value] : names) {
    if (lower == name) return value;
  }
  // For example "Dark" reads as Theme::dark, but "blue" is not refused and reads as Theme::light,
  // the first pair.
  return names.begin()->second;
}

// Enumerations spelt exactly; any other text is refused with the list.
template <class T>
Result<T> as_exact(json const& v, std::string_view key, std::initializer_list<std::pair<std::string_view, T>> names) {
  ORV_TRY(auto text, as_text(v, key));
  std::string list;
  for (auto const& [name, value] : names) {
    if (text == name) return value;
    // The list of accepted spellings is built as the loop goes, so it is complete only when
    // nothing matched, which is the one case in which it is used.
    list += (list.empty() ? "" : ", ") + ticked(name);
  }
  // For example "Suspend" for backgroundThrottling is refused with "expected one of `disabled`,
  // `suspend`, `throttle`", because this match is case-sensitive.
  return json_error("unknown variant " + ticked(text) + " for " + ticked(key) + ", expected one of " + list);
}

Result<Theme> as_theme(json const& v, std::string_view key) {
  return as_folded<Theme>(v, key, {{"light", Theme::light}, {"dark", Theme::dark}});
}

Result<TitleBarStyle> as_title_bar_style(json const& v, std::string_view key) {
  using enum TitleBarStyle;
  return as_folded<TitleBarStyle>(v, key, {{"visible", visible}, {"transparent", transparent}, {"overlay", overlay}});
}

Result<BackgroundThrottling> as_throttling(json const& v, std::string_view key) {
  using enum BackgroundThrottling;
  return as_exact<BackgroundThrottling>(v, key, {{"disabled", disabled}, {"suspend", suspend}, {"throttle", throttle}});
}

Result<ScrollBarStyle> as_scroll_bar_style(json const& v, std::string_view key) {
  using enum ScrollBarStyle;
  // The JSON spelling "default" maps to ScrollBarStyle::standard.
  return as_exact<ScrollBarStyle>(v, key, {{"default", standard}, {"fluentOverlay", fluent_overlay}});
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<Color> as_color(json const& v, std::string_view key) {
  // Alpha starts at 255, so the six-digit and three-component forms give an opaque colour.
  std::array<std::uint8_t, 4> bytes{0, 0, 0, 255};
  if (v.is_string()) {
    auto const& s = v.get_ref<std::string const&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
      return json_error("invalid colour for " + ticked(key) + ": expected \"#rrggbb\" or \"#rrggbbaa\"");
    }
    // Reads one byte per pair of digits after the '#'. A length of 7 runs i = 0..2, and a length
    // of 9 runs i = 0..3; for example "#ff000080" gives r 255, g 0, b 0, a 128.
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
    // An array such as [255, 0, 0] fills r, g and b and leaves alpha at 255; each element must be
    // an integer from 0 to 255.
    ORV_TRY_STEP(read_bytes(v, key, bytes));
  } else {
    return type_error("a colour string or array", key);
  }
  return Color{bytes[0], bytes[1], bytes[2], bytes[3]};
}

Result<std::array<std::uint8_t, 16>> as_store_identifier(json const& v, std::string_view key) {
  // A value that is not an array and an array of the wrong length are both reported as the same
  // type error.
  if (!v.is_array() || v.size() != 16) return type_error("an array of 16 bytes", key);
  std::array<std::uint8_t, 16> out{};
  ORV_TRY_STEP(read_bytes(v, key, out));
  return out;
}

// A compile-time test for std::optional members, which assign uses to decide whether null is
// allowed.
template <class T>
constexpr bool is_optional = false;
template <class T>
constexpr bool is_optional<std::optional<T>> = true;

// Reads `v` into `member` with `read`; an optional member takes null as absent.
template <class M, class Read>
Result<void> assign(M& member, json const& v, std::string_view key, Read read) {
  // Only optional members take null, and null resets them to absent. For a plain member such as
  // `bool center`, null goes on to the reader, which refuses it as the wrong type.
  if constexpr (is_optional<M>) {
    if (v.is_null()) {
      member.reset();
      return {};
    }
  }
  ORV_TRY(member, read(v, key));
  return {};
}

// Checks that an inner object has only the named members.
Result<void> only_members(json const& v, std::string_view key, std::initializer_list<std::string_view> names) {
  // Checks names only; required members are checked by the caller. The error lists every allowed
  // name, for example "unknown field `z` in `trafficLightPosition`, expected one of `x`, `y`".
  for (auto const& [name, value] : v.items()) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      std::string list;
      for (auto n : names) list += (list.empty() ? "" : ", ") + ticked(n);
      return json_error("unknown field " + ticked(name) + " in " + ticked(key) + ", expected one of " + list);
    }
  }
  return {};
}

Result<PreventOverflow> as_prevent_overflow(json const& v, std::string_view key) {
  // `true` or `false` is stored as the bool alternative; only an object gives a margin.
  if (v.is_boolean()) return PreventOverflow(v.get<bool>());
  if (!v.is_object()) return type_error("a boolean or a margin object", key);
  ORV_TRY_STEP(only_members(v, key, {"width", "height"}));
  // Both margin members are required; no default is supplied for either.
  if (!v.contains("width") || !v.contains("height")) {
    return json_error("missing field `width` or `height` in " + ticked(key));
  }
  constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
  // Both limits are uint32 max, so the casts below cannot truncate. An error names the outer key,
  // not `width` or `height`.
  ORV_TRY(auto w, as_unsigned(v["width"], key, max, "an unsigned 32-bit integer"));
  ORV_TRY(auto h, as_unsigned(v["height"], key, max, "an unsigned 32-bit integer"));
  return PreventOverflow(OverflowMargin{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)});
}

Result<LogicalPosition> as_position(json const& v, std::string_view key) {
  if (!v.is_object()) return type_error("a position object", key);
  ORV_TRY_STEP(only_members(v, key, {"x", "y"}));
  if (!v.contains("x") || !v.contains("y")) return json_error("missing field `x` or `y` in " + ticked(key));
  // Coordinates may be any JSON number, integer or floating-point.
  ORV_TRY(auto x, as_number(v["x"], key));
  ORV_TRY(auto y, as_number(v["y"], key));
  return LogicalPosition{x, y};
}

Result<std::vector<std::string>> as_effect_names(json const& v, std::string_view key) {
  if (!v.is_array()) return type_error("a list of effect names", key);
  std::vector<std::string> out;
  // Every element must be a string, and an empty array gives an empty list.
  for (auto const& e : v) {
    ORV_TRY(auto name, as_text(e, key));
    out.push_back(std::move(name));
  }
  return out;
}

Result<WindowEffects> as_effects(json const& v, std::string_view key) {
  if (!v.is_object()) return type_error("an effects object", key);
  ORV_TRY_STEP(only_members(v, key, {"effects", "state", "radius", "color"}));
  WindowEffects out;
  // A member left out or null keeps its default.
  auto member = [&](std::string_view name, auto& m, auto read) -> Result<void> {
    auto it = v.find(name);
    if (it == v.end() || it->is_null()) return {};
    return assign(m, *it, key, read);
  };
  // All four members are read, in list order, before any result is checked, so when several are
  // wrong the error returned is the one for the first member in this list.
  for (auto ok : {member("effects", out.effects, as_effect_names), member("state", out.state, as_text),
                  member("radius", out.radius, as_number), member("color", out.color, as_color)}) {
    ORV_TRY_STEP(ok);
  }
  return out;
}

// One field of WindowSettings: the camelCase key that errors name it by,
// its other accepted spellings, and how its value is read into the record.
struct Field {
  std::string_view key;
  // Unused slots are empty views; spelling_table skips them.
  std::array<std::string_view, 2> others;
  Result<void> (*read)(json const& v, std::string_view key, WindowSettings& w);
};

// Bakes the member pointer and reader into one plain function, so each row of `fields` can hold an
// ordinary function pointer.
template <auto Member, auto Read>
Result<void> fill(json const& v, std::string_view key, WindowSettings& w) {
  return assign(w.*Member, v, key, Read);
}

using W = WindowSettings;

// Every field, in record order. A field is added here, by one row; the
// accepted spellings and the duplicate check follow from this table.
constexpr std::array fields{
    Field{"label", {}, fill<&W::label, as_text>},
    Field{"create", {}, fill<&W::create, as_bool>},
    Field{"url", {}, fill<&W::url, as_window_url>},
    Field{"userAgent", {"user-agent"}, fill<&W::user_agent, as_text>},
    Field{"dragDropEnabled", {"drag-drop-enabled"}, fill<&W::drag_drop_enabled, as_bool>},
    Field{"center", {}, fill<&W::center, as_bool>},
    Field{"x", {}, fill<&W::x, as_number>},
    Field{"y", {}, fill<&W::y, as_number>},
    Field{"width", {}, fill<&W::width, as_number>},
    Field{"height", {}, fill<&W::height, as_number>},
    Field{"minWidth", {"min-width"}, fill<&W::min_width, as_number>},
    Field{"minHeight", {"min-height"}, fill<&W::min_height, as_number>},
    Field{"maxWidth", {"max-width"}, fill<&W::max_width, as_number>},
    Field{"maxHeight", {"max-height"}, fill<&W::max_height, as_number>},
    Field{"preventOverflow", {"prevent-overflow"}, fill<&W::prevent_overflow, as_prevent_overflow>},
    Field{"resizable", {}, fill<&W::resizable, as_bool>},
    Field{"maximizable", {}, fill<&W::maximizable, as_bool>},
    Field{"minimizable", {}, fill<&W::minimizable, as_bool>},
    Field{"closable", {}, fill<&W::closable, as_bool>},
    Field{"title", {}, fill<&W::title, as_text>},
    Field{"fullscreen", {}, fill<&W::fullscreen, as_bool>},
    Field{"focus", {}, fill<&W::focus, as_bool>},
    Field{"focusable", {}, fill<&W::focusable, as_bool>},
    Field{"transparent", {}, fill<&W::transparent, as_bool>},
    Field{"maximized", {}, fill<&W::maximized, as_bool>},
    Field{"visible", {}, fill<&W::visible, as_bool>},
    Field{"decorations", {}, fill<&W::decorations, as_bool>},
    Field{"alwaysOnBottom", {"always-on-bottom"}, fill<&W::always_on_bottom, as_bool>},
    Field{"alwaysOnTop", {"always-on-top"}, fill<&W::always_on_top, as_bool>},
    Field{"visibleOnAllWorkspaces", {"visible-on-all-workspaces"}, fill<&W::visible_on_all_workspaces, as_bool>},
    Field{"contentProtected", {"content-protected"}, fill<&W::content_protected, as_bool>},
    Field{"skipTaskbar", {"skip-taskbar"}, fill<&W::skip_taskbar, as_bool>},
    Field{"windowClassname", {}, fill<&W::window_classname, as_text>},
    Field{"theme", {}, fill<&W::theme, as_theme>},
    Field{"titleBarStyle", {"title-bar-style"}, fill<&W::title_bar_style, as_title_bar_style>},
    Field{"trafficLightPosition", {"traffic-light-position"}, fill<&W::traffic_light_position, as_position>},
    Field{"hiddenTitle", {"hidden-title"}, fill<&W::hidden_title, as_bool>},
    Field{"acceptFirstMouse", {"accept-first-mouse"}, fill<&W::accept_first_mouse, as_bool>},
    Field{"tabbingIdentifier", {"tabbing-identifier"}, fill<&W::tabbing_identifier, as_text>},
    Field{"additionalBrowserArgs", {"additional-browser-args"}, fill<&W::additional_browser_args, as_text>},
    Field{"shadow", {}, fill<&W::shadow, as_bool>},
    Field{"windowEffects", {"window-effects"}, fill<&W::window_effects, as_effects>},
    Field{"incognito", {}, fill<&W::incognito, as_bool>},
    Field{"parent", {}, fill<&W::parent, as_text>},
    Field{"proxyUrl", {"proxy-url"}, fill<&W::proxy_url, as_url>},
    Field{"zoomHotkeysEnabled", {"zoom-hotkeys-enabled"}, fill<&W::zoom_hotkeys_enabled, as_bool>},
    Field{"browserExtensionsEnabled", {"browser-extensions-enabled"}, fill<&W::browser_extensions_enabled, as_bool>},
    Field{"useHttpsScheme", {"use-https-scheme"}, fill<&W::use_https_scheme, as_bool>},
    Field{"devtools", {}, fill<&W::devtools, as_bool>},
    Field{"backgroundColor", {"background-color"}, fill<&W::background_color, as_color>},
    Field{"backgroundThrottling", {"background-throttling"}, fill<&W::background_throttling, as_throttling>},
    Field{"javascriptDisabled", {"javascript-disabled"}, fill<&W::javascript_disabled, as_bool>},
    Field{"allowLinkPreview", {"allow-link-preview"}, fill<&W::allow_link_preview, as_bool>},
    Field{"disableInputAccessoryView", {"disable-input-accessory-view", "disable_input_accessory_view"},
          fill<&W::disable_input_accessory_view, as_bool>},
    Field{"dataDirectory", {"data-directory"}, fill<&W::data_directory, as_path>},
    Field{"dataStoreIdentifier", {"data-store-identifier"}, fill<&W::data_store_identifier, as_store_identifier>},
    Field{"scrollBarStyle", {"scroll-bar-style"}, fill<&W::scroll_bar_style, as_scroll_bar_style>},
    Field{"activityName", {"activity-name"}, fill<&W::activity_name, as_text>},
    Field{"createdByActivityName", {"created-by-activity-name"}, fill<&W::created_by_activity_name, as_text>},
    Field{"requestedBySceneIdentifier", {"requested-by-scene-identifier"},
          fill<&W::requested_by_scene_identifier, as_text>},
    Field{"generalAutofillEnabled", {"general-autofill-enabled"}, fill<&W::general_autofill_enabled, as_bool>},
};

// One accepted key and the index of its row in `fields`; several spellings can share one index.
struct Spelling {
  std::string_view key;
  std::size_t field;
};

std::vector<Spelling> const& spelling_table() {
  // Built once, on first use, from `fields`: each row's camelCase key, then its other spellings,
  // in row order.
  static std::vector<Spelling> const table = [] {
    std::vector<Spelling> out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      out.push_back({fields[i].key, i});
      for (auto other : fields[i].others) {
        // Skips the empty views that mark unused slots in `others`.
        if (!other.empty()) out.push_back({other, i});
      }
    }
    return out;
  }();
  return table;
}

std::vector<std::string_view> const& spelling_keys() {
  // The bare keys, in the same order, kept so window_settings_spellings can return a span without
  // copying per call.
  static std::vector<std::string_view> const keys = [] {
    std::vector<std::string_view> out;
    for (auto const& s : spelling_table()) out.push_back(s.key);
    return out;
  }();
  return keys;
}

// A linear, exact-case search over every spelling; for example "user-agent" and "userAgent" both
// give the index of the userAgent row.
std::optional<std::size_t> field_of(std::string_view key) {
  for (auto const& s : spelling_table()) {
    if (s.key == key) return s.field;
  }
  return std::nullopt;
}

std::string unknown_field_message(std::string_view key) {
  std::string message = "unknown field " + ticked(key) + ", expected one of ";
  // Lists every accepted spelling, alternates included, in table order.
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
  // Called by the parser for each event. Returning true keeps every value, so the watch only
  // refuses and never filters.
  bool operator()(int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        // Checked at the start of each object or array, using the depth the parser reports, so the
        // refusal comes before the parser descends any further.
        if (depth >= window_settings_max_depth) {
          throw Refusal{Error{ErrorKind::json, "nesting deeper than " + std::to_string(window_settings_max_depth) + " levels"}};
        }
        // Arrays are pushed too, so each end event pops its own level and objects_.size() stays
        // the true nesting count.
        objects_.emplace_back(event == json::parse_event_t::object_start);
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        objects_.pop_back();
        break;
      // A key event arrives before its value, while its object is the innermost level.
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
    // A size of 1 means the key belongs to the outermost container. If the text is an object,
    // these are the settings fields.
    if (objects_.size() == 1) {
      auto field = field_of(key);
      if (!field) throw Refusal{Error{ErrorKind::json, unknown_field_message(key)}};
      // Duplicates are counted per field, not per spelling: "userAgent" followed by "user-agent"
      // is refused as "duplicate field `userAgent`".
      if (seen_.test(*field)) throw Refusal{Error{ErrorKind::json, "duplicate field " + ticked(fields[*field].key)}};
      seen_.set(*field);
      return;
    }
    // Below the top level, any key seen twice in the same object is refused, although nothing
    // there is checked against a list.
    auto& keys = objects_.back().keys;
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
      throw Refusal{Error{ErrorKind::json, "duplicate field " + ticked(key)}};
    }
    keys.push_back(key);
  }

  std::vector<Level> objects_;
  // One bit per row of `fields`, set when any spelling of that field first appears.
  std::bitset<fields.size()> seen_;
};

}  // namespace

// Exposes spelling_keys as a span.
std::span<const std::string_view> window_settings_spellings() { return spelling_keys(); }

Result<WindowSettings> read_window_settings(std::string_view text) {
  // The size is checked before any parsing, so oversized text is never handed to the parser.
  if (text.size() > window_settings_max_bytes) {
    return json_error("window settings larger than " + std::to_string(window_settings_max_bytes) + " bytes");
  }
  json document;
  try {
    // The arguments are the watch as the callback, exceptions allowed, and comments not ignored,
    // so malformed JSON, including JSON with comments, throws json::exception.
    document = json::parse(text.begin(), text.end(), json::parser_callback_t(KeyWatch{}), true, false);
  } catch (Refusal& refusal) {
    return std::unexpected(std::move(refusal.error));
  } catch (json::exception const& e) {
    return json_error(e.what());
  }
  // A top-level array or scalar is refused only here, after the parse; the watch checks top-level
  // keys only when they belong to an object.
  if (!document.is_object()) return json_error("invalid type: expected a window settings object");
  WindowSettings w;
  // nlohmann's default object type is a std::map, so members are read in sorted key order, and the
  // first failing key in that order is the one reported.
  for (auto const& [key, value] : document.items()) {
    auto field = field_of(key);
    if (!field) return json_error(unknown_field_message(key));  // the watch has refused these already
    auto const& f = fields[*field];
    // Each value is read under the row's camelCase key, so an error names `userAgent` even when
    // the text spelt it `user-agent`.
    ORV_TRY_STEP(f.read(value, f.key, w));
  }
  return w;
}

WindowUrl read_window_url(std::string_view text) {
  if (auto url = Url::parse(text)) {
    std::string scheme = url->scheme();
    if (scheme == "http" || scheme == "https") return ExternalAddress{std::move(*url)};
    return CustomProtocolAddress{std::move(*url)};
  }
  // Any text that does not parse as an address is kept as an application path, so this function
  // never fails.
  return AppRelativePath{std::filesystem::path(std::string(text))};
}

Result<Url> resolve_window_address(WindowUrl const& url, Url const& frontend) {
  if (auto const* path = std::get_if<AppRelativePath>(&url)) {
    // The comparison is exact: only the path "index.html" maps to the frontend address itself; any
    // other relative path is resolved against it.
    if (path->path.native() == "index.html") return frontend;
    return frontend.resolve(path->path.native());
  }
  if (auto const* external = std::get_if<ExternalAddress>(&url)) return external->address;
  // WindowUrl has three alternatives, so once the other two are ruled out this get cannot throw.
  return std::get<CustomProtocolAddress>(url).address;
}

}  // namespace shell
