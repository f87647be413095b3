/*
 * Tests read_window_settings, which reads a JSON object text into a WindowSettings, and
 * resolve_window_address, which turns a window's address into the address it loads. A table of
 * field rows gives, in the reader's own field order, each field's accepted spellings, a value
 * other than its default, and the change that value makes to a default WindowSettings. The first
 * test runs every spelling through the reader and checks the table against
 * window_settings_spellings. Further tests pin the defaults, the effect of null, the loose reading
 * of some enumerated values, the error text for bad input, and address resolution against a
 * frontend.
 */
#include "shell/core/window_settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using shell::WindowSettings;

// value() throws when the text does not parse, so a mistyped address in a row stops the test at
// once rather than leaving a wrong expectation.
shell::Url url(std::string_view text) { return shell::Url::parse(text).value(); }

// Builds a one-field object such as {"x": 10}. The value is pasted in as raw JSON, so string
// values must arrive already quoted, as they are in the rows.
std::string object(std::string_view key, std::string_view value) {
  return "{\"" + std::string(key) + "\": " + std::string(value) + "}";
}

// One row per field, in field order: its spellings, a JSON value other than
// the default, and what that value must set.
struct FieldRow {
  // Every name the reader accepts for the field: the camelCase form first and often a kebab-case
  // form after it. Only disableInputAccessoryView also takes a snake_case form.
  std::vector<std::string_view> spellings;
  // Raw JSON text, placed verbatim by object(); it must differ from the field's default, which the
  // first test checks.
  std::string_view value;
  // Makes on a default WindowSettings the change the value must cause, so the expected result is
  // the default with exactly this field set.
  std::function<void(WindowSettings&)> expect;
};

// A function-local static, built once on the first call and then shared by every later call. Each
// lambda parameter is WindowSettings&, deduced from the std::function type. A four-number
// backgroundColor array fills the four Color members in order, and dataStoreIdentifier must be
// exactly 16 bytes.
std::vector<FieldRow> const& field_rows() {
  static std::vector<FieldRow> const rows = {
      {{"label"}, R"("settings")", [](auto& w) { w.label = "settings"; }},
      {{"create"}, "false", [](auto& w) { w.create = false; }},
      {{"url"}, R"("https://example.org/x")", [](auto& w) { w.url = shell::ExternalAddress{url("https://example.org/x")}; }},
      {{"userAgent", "user-agent"}, R"("agent/1")", [](auto& w) { w.user_agent = "agent/1"; }},
      {{"dragDropEnabled", "drag-drop-enabled"}, "false", [](auto& w) { w.drag_drop_enabled = false; }},
      {{"center"}, "true", [](auto& w) { w.center = true; }},
      {{"x"}, "10", [](auto& w) { w.x = 10; }},
      {{"y"}, "-20.5", [](auto& w) { w.y = -20.5; }},
      {{"width"}, "1024", [](auto& w) { w.width = 1024; }},
      {{"height"}, "768.25", [](auto& w) { w.height = 768.25; }},
      {{"minWidth", "min-width"}, "300", [](auto& w) { w.min_width = 300; }},
      {{"minHeight", "min-height"}, "200", [](auto& w) { w.min_height = 200; }},
      {{"maxWidth", "max-width"}, "3000", [](auto& w) { w.max_width = 3000; }},
      {{"maxHeight", "max-height"}, "2000", [](auto& w) { w.max_height = 2000; }},
      {{"preventOverflow", "prevent-overflow"}, R"({"width": 4, "height": 5})",
       [](auto& w) { w.prevent_overflow = shell::OverflowMargin{4, 5}; }},
      {{"resizable"}, "false", [](auto& w) { w.resizable = false; }},
      {{"maximizable"}, "false", [](auto& w) { w.maximizable = false; }},
      {{"minimizable"}, "false", [](auto& w) { w.minimizable = false; }},
      {{"closable"}, "false", [](auto& w) { w.closable = false; }},
      {{"title"}, R"("Hello")", [](auto& w) { w.title = "Hello"; }},
      {{"fullscreen"}, "true", [](auto& w) { w.fullscreen = true; }},
      {{"focus"}, "false", [](auto& w) { w.focus = false; }},
      {{"focusable"}, "false", [](auto& w) { w.focusable = false; }},
      {{"transparent"}, "true", [](auto& w) { w.transparent = true; }},
      {{"maximized"}, "true", [](auto& w) { w.maximized = true; }},
      {{"visible"}, "false", [](auto& w) { w.visible = false; }},
      {{"decorations"}, "false", [](auto& w) { w.decorations = false; }},
      {{"alwaysOnBottom", "always-on-bottom"}, "true", [](auto& w) { w.always_on_bottom = true; }},
      {{"alwaysOnTop", "always-on-top"}, "true", [](auto& w) { w.always_on_top = true; }},
      {{"visibleOnAllWorkspaces", "visible-on-all-workspaces"}, "true",
       [](auto& w) { w.visible_on_all_workspaces = true; }},
      {{"contentProtected", "content-protected"}, "true", [](auto& w) { w.content_protected = true; }},
      {{"skipTaskbar", "skip-taskbar"}, "true", [](auto& w) { w.skip_taskbar = true; }},
      {{"windowClassname"}, R"("orv")", [](auto& w) { w.window_classname = "orv"; }},
      {{"theme"}, R"("dark")", [](auto& w) { w.theme = shell::Theme::dark; }},
      {{"titleBarStyle", "title-bar-style"}, R"("overlay")",
       [](auto& w) { w.title_bar_style = shell::TitleBarStyle::overlay; }},
      {{"trafficLightPosition", "traffic-light-position"}, R"({"x": 1, "y": 2.5})",
       [](auto& w) { w.traffic_light_position = shell::LogicalPosition{1, 2.5}; }},
      {{"hiddenTitle", "hidden-title"}, "true", [](auto& w) { w.hidden_title = true; }},
      {{"acceptFirstMouse", "accept-first-mouse"}, "true", [](auto& w) { w.accept_first_mouse = true; }},
      {{"tabbingIdentifier", "tabbing-identifier"}, R"("tabs")", [](auto& w) { w.tabbing_identifier = "tabs"; }},
      {{"additionalBrowserArgs", "additional-browser-args"}, R"("--flag")",
       [](auto& w) { w.additional_browser_args = "--flag"; }},
      {{"shadow"}, "false", [](auto& w) { w.shadow = false; }},
      {{"windowEffects", "window-effects"}, R"({"effects": ["blur"], "state": "active", "radius": 4, "color": "#010203"})",
       [](auto& w) { w.window_effects = shell::WindowEffects{{"blur"}, "active", 4, shell::Color{1, 2, 3, 255}}; }},
      {{"incognito"}, "true", [](auto& w) { w.incognito = true; }},
      {{"parent"}, R"("main")", [](auto& w) { w.parent = "main"; }},
      {{"proxyUrl", "proxy-url"}, R"("http://proxy.example:3128")",
       [](auto& w) { w.proxy_url = url("http://proxy.example:3128"); }},
      {{"zoomHotkeysEnabled", "zoom-hotkeys-enabled"}, "true", [](auto& w) { w.zoom_hotkeys_enabled = true; }},
      {{"browserExtensionsEnabled", "browser-extensions-enabled"}, "true",
       [](auto& w) { w.browser_extensions_enabled = true; }},
      {{"useHttpsScheme", "use-https-scheme"}, "true", [](auto& w) { w.use_https_scheme = true; }},
      {{"devtools"}, "false", [](auto& w) { w.devtools = false; }},
      {{"backgroundColor", "background-color"}, "[1, 2, 3, 4]",
       [](auto& w) { w.background_color = shell::Color{1, 2, 3, 4}; }},
      {{"backgroundThrottling", "background-throttling"}, R"("suspend")",
       [](auto& w) { w.background_throttling = shell::BackgroundThrottling::suspend; }},
      {{"javascriptDisabled", "javascript-disabled"}, "true", [](auto& w) { w.javascript_disabled = true; }},
      {{"allowLinkPreview", "allow-link-preview"}, "false", [](auto& w) { w.allow_link_preview = false; }},
      {{"disableInputAccessoryView", "disable-input-accessory-view", "disable_input_accessory_view"}, "true",
       [](auto& w) { w.disable_input_accessory_view = true; }},
      {{"dataDirectory", "data-directory"}, R"("profiles/a")",
       [](auto& w) { w.data_directory = std::filesystem::path("profiles/a"); }},
      {{"dataStoreIdentifier", "data-store-identifier"}, "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255]",
       [](auto& w) { w.data_store_identifier = std::array<std::uint8_t, 16>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255}; }},
      {{"scrollBarStyle", "scroll-bar-style"}, R"("fluentOverlay")",
       [](auto& w) { w.scroll_bar_style = shell::ScrollBarStyle::fluent_overlay; }},
      {{"activityName", "activity-name"}, R"("act")", [](auto& w) { w.activity_name = "act"; }},
      {{"createdByActivityName", "created-by-activity-name"}, R"("by")",
       [](auto& w) { w.created_by_activity_name = "by"; }},
      {{"requestedBySceneIdentifier", "requested-by-scene-identifier"}, R"("scene")",
       [](auto& w) { w.requested_by_scene_identifier = "scene"; }},
      {{"generalAutofillEnabled", "general-autofill-enabled"}, "false",
       [](auto& w) { w.general_autofill_enabled = false; }},
  };
  return rows;
}

TEST(WindowSettings, EverySpellingSetsItsOwnField) {
  std::vector<std::string_view> all;
  for (auto const& row : field_rows()) {
    for (auto spelling : row.spellings) {
      all.push_back(spelling);
      SCOPED_TRACE(spelling);
      // Each spelling is read alone, so the result must equal the default with only this row's
      // change.
      auto read = shell::read_window_settings(object(spelling, row.value));
      ASSERT_TRUE(read.has_value()) << read.error().describe();
      WindowSettings expected;
      row.expect(expected);
      EXPECT_EQ(*read, expected);
      // This check makes sure the row's value really differs from the default; otherwise the row
      // would pass without showing that the spelling was read.
      EXPECT_NE(*read, WindowSettings{});
    }
  }
  // One row per field, 61 in all.
  EXPECT_EQ(field_rows().size(), 61u);
  auto accepted = shell::window_settings_spellings();
  // The reader's own list of spellings must equal the rows' spellings in the same order, so a new
  // field needs its row at the same place in the table.
  EXPECT_EQ(std::vector<std::string_view>(accepted.begin(), accepted.end()), all);
  // 26 fields have one spelling, 34 have two and one has three: 26 + 68 + 3 = 97.
  EXPECT_EQ(all.size(), 97u);
}

// The defaults are read from a default-constructed WindowSettings, and an empty object must read
// to exactly that value.
TEST(WindowSettings, MissingFieldsTakeTheShellsDefaults) {
  WindowSettings d;
  EXPECT_EQ(shell::read_window_settings("{}").value(), d);
  EXPECT_EQ(d.label, "main");
  EXPECT_EQ(d.url, shell::WindowUrl(shell::AppRelativePath{"index.html"}));
  EXPECT_EQ(d.title, shell::default_window_title);
  EXPECT_EQ(d.width, 800);
  EXPECT_EQ(d.height, 600);
  EXPECT_EQ(d.title_bar_style, shell::TitleBarStyle::visible);
  EXPECT_EQ(d.scroll_bar_style, shell::ScrollBarStyle::standard);
  // Switches that default to on; every other switch is off and every
  // optional absent.
  for (bool on : {d.create, d.drag_drop_enabled, d.resizable, d.maximizable, d.minimizable, d.closable, d.focus,
                  d.focusable, d.visible, d.decorations, d.shadow, d.allow_link_preview, d.general_autofill_enabled}) {
    EXPECT_TRUE(on);
  }
  for (bool off : {d.center, d.fullscreen, d.transparent, d.maximized, d.always_on_bottom, d.always_on_top,
                   d.visible_on_all_workspaces, d.content_protected, d.skip_taskbar, d.hidden_title,
                   d.accept_first_mouse, d.incognito, d.zoom_hotkeys_enabled, d.browser_extensions_enabled,
                   d.use_https_scheme, d.javascript_disabled, d.disable_input_accessory_view}) {
    EXPECT_FALSE(off);
  }
  // Each optional field is listed by has_value(), and none may be set when the object is empty.
  for (bool present :
       {d.user_agent.has_value(), d.x.has_value(), d.y.has_value(), d.min_width.has_value(), d.min_height.has_value(),
        d.max_width.has_value(), d.max_height.has_value(), d.prevent_overflow.has_value(),
        d.window_classname.has_value(), d.theme.has_value(), d.traffic_light_position.has_value(),
        d.tabbing_identifier.has_value(), d.additional_browser_args.has_value(), d.window_effects.has_value(),
        d.parent.has_value(), d.proxy_url.has_value(), d.devtools.has_value(), d.background_color.has_value(),
        d.background_throttling.has_value(), d.data_directory.has_value(), d.data_store_identifier.has_value(),
        d.activity_name.has_value(), d.created_by_activity_name.has_value(),
        d.requested_by_scene_identifier.has_value()}) {
    EXPECT_FALSE(present);
  }

  // Setting only the label leaves the title and size at their defaults, so these do not follow
  // from the label.
  auto labelled = shell::read_window_settings(R"({"label": "settings"})").value();
  EXPECT_EQ(labelled.title, "Orv Shell");
  EXPECT_EQ(labelled.width, 800);
  EXPECT_EQ(labelled.height, 600);
}

// An explicit null for an optional field reads the same as leaving it out. A field that is not
// optional, such as title, refuses null instead, as the error cases show.
TEST(WindowSettings, NullLeavesOptionalsAbsent) {
  auto read = shell::read_window_settings(
      R"({"x": null, "theme": null, "devtools": null, "proxyUrl": null, "backgroundColor": null, "maxWidth": null})");
  ASSERT_TRUE(read.has_value()) << read.error().describe();
  // Every listed field is optional, so the whole result must equal the default.
  EXPECT_EQ(*read, WindowSettings{});
}

TEST(WindowSettings, EnumeratedFieldsReadAsDocumented) {
  struct Case {
    std::string_view json;
    std::function<bool(WindowSettings const&)> holds;
  };
  using shell::TitleBarStyle;
  // theme and titleBarStyle match their names in any case and fall back to light and visible for
  // any unknown name. backgroundThrottling and scrollBarStyle take only their exact names; other
  // names are refused in the error cases. backgroundColor takes a hex string with a fourth pair,
  // or a three-number array whose fourth member becomes 255. preventOverflow also takes a bare
  // true.
  std::vector<Case> const cases = {
      {R"({"theme": "DARK"})", [](auto& w) { return w.theme == shell::Theme::dark; }},
      {R"({"theme": "Dark"})", [](auto& w) { return w.theme == shell::Theme::dark; }},
      {R"({"theme": "light"})", [](auto& w) { return w.theme == shell::Theme::light; }},
      {R"({"theme": "midnight"})", [](auto& w) { return w.theme == shell::Theme::light; }},
      {R"({"titleBarStyle": "Overlay"})", [](auto& w) { return w.title_bar_style == TitleBarStyle::overlay; }},
      {R"({"titleBarStyle": "TRANSPARENT"})", [](auto& w) { return w.title_bar_style == TitleBarStyle::transparent; }},
      {R"({"titleBarStyle": "anything"})", [](auto& w) { return w.title_bar_style == TitleBarStyle::visible; }},
      {R"({"backgroundThrottling": "disabled"})",
       [](auto& w) { return w.background_throttling == shell::BackgroundThrottling::disabled; }},
      {R"({"backgroundThrottling": "throttle"})",
       [](auto& w) { return w.background_throttling == shell::BackgroundThrottling::throttle; }},
      {R"({"scrollBarStyle": "default"})",
       [](auto& w) { return w.scroll_bar_style == shell::ScrollBarStyle::standard; }},
      {R"({"backgroundColor": "#0a0B0cFF"})", [](auto& w) { return w.background_color == shell::Color{10, 11, 12, 255}; }},
      {R"({"backgroundColor": [1, 2, 3]})", [](auto& w) { return w.background_color == shell::Color{1, 2, 3, 255}; }},
      {R"({"preventOverflow": true})", [](auto& w) { return w.prevent_overflow == shell::PreventOverflow(true); }},
      {R"({"url": "index.html"})", [](auto& w) { return w.url == shell::WindowUrl(shell::AppRelativePath{"index.html"}); }},
      {R"({"url": "orv://localhost/a"})",
       [](auto& w) { return std::holds_alternative<shell::CustomProtocolAddress>(w.url); }},
      {R"({"url": "HTTP://example.org/"})", [](auto& w) { return std::holds_alternative<shell::ExternalAddress>(w.url); }},
      {R"({"url": "pages/about.html"})",
       [](auto& w) { return w.url == shell::WindowUrl(shell::AppRelativePath{"pages/about.html"}); }},
      // Read by the URL Standard: no host, so no address; an application path.
      {R"({"url": "http://"})", [](auto& w) { return w.url == shell::WindowUrl(shell::AppRelativePath{"http://"}); }},
      {R"({"url": "http://1.2.3.256/"})",
       [](auto& w) { return std::holds_alternative<shell::AppRelativePath>(w.url); }},
      {R"({"url": "https:foo"})", [](auto& w) {
         auto const* external = std::get_if<shell::ExternalAddress>(&w.url);
         return external != nullptr && external->address.text() == "https://foo/";
       }},
  };
  for (auto const& c : cases) {
    auto read = shell::read_window_settings(c.json);
    ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().describe();
    EXPECT_TRUE(c.holds(*read)) << c.json;
  }
}

// Each case gives a fragment the message must contain, not the whole message.
TEST(WindowSettings, RefusesWithAnErrorNamingTheFault) {
  struct Case {
    std::string json;
    std::string_view says;
  };
  // A duplicate is named by the field's first spelling, even when both uses are other spellings.
  // An unknown field's message lists the accepted spellings in table order, and an unaccepted enum
  // name lists the accepted names. Field names are matched with case, and snake_case is accepted
  // only for disableInputAccessoryView. A negative width, a width of 4294967296, and a color part
  // of 256 are refused. Nested objects refuse unknown and duplicate fields too.
  std::vector<Case> const cases = {
      {R"({"minWidth": 1, "min-width": 2})", "duplicate field `minWidth`"},
      {R"({"title": "a", "title": "b"})", "duplicate field `title`"},
      {R"({"disable-input-accessory-view": true, "disable_input_accessory_view": true})",
       "duplicate field `disableInputAccessoryView`"},
      {R"({"window-classname": "x"})", "unknown field `window-classname`, expected one of `label`, `create`"},
      {R"({"Title": "x"})", "unknown field `Title`"},
      {R"({"min_width": 1})", "unknown field `min_width`"},
      {R"({"label": "a", "extra": 1})", "`generalAutofillEnabled`, `general-autofill-enabled`"},
      {R"({"backgroundThrottling": "Throttle"})", "`disabled`, `suspend`, `throttle`"},
      {R"({"scrollBarStyle": "fluent"})", "`default`, `fluentOverlay`"},
      {R"({"theme": 1})", "`theme`"},
      {R"({"titleBarStyle": true})", "`titleBarStyle`"},
      {R"({"width": "800"})", "`width`"},
      {R"({"resizable": 1})", "`resizable`"},
      {R"({"title": null})", "`title`"},
      {R"({"url": 5})", "`url`"},
      {R"({"proxyUrl": "not an address"})", "`proxyUrl`"},
      {R"({"backgroundColor": "#12345"})", "`backgroundColor`"},
      {R"({"backgroundColor": [1, 2, 256]})", "`backgroundColor`"},
      {R"({"dataStoreIdentifier": [1, 2, 3]})", "`dataStoreIdentifier`"},
      {R"({"preventOverflow": {"width": -1, "height": 2}})", "`preventOverflow`"},
      {R"({"preventOverflow": {"width": 4294967296, "height": 2}})", "`preventOverflow`"},
      {R"({"trafficLightPosition": {"x": 1, "x": 2, "y": 3}})", "duplicate field `x`"},
      {R"({"trafficLightPosition": {"x": 1, "y": 3, "z": 0}})", "unknown field `z`"},
      {R"([])", "object"},
      {R"("main")", "object"},
      {R"({"label": "a")", "parse"},
      {"", "parse"},
      {R"({"label": "a"} {})", "parse"},
      {R"({"windowEffects": )" + std::string(200, '[') + std::string(200, ']') + "}", "nesting"},
      {R"({"title": ")" + std::string(shell::window_settings_max_bytes, 'x') + "\"}", "larger than"},
  };
  // The last cases cover the reader's limits: a top level that is not an object, unparsable or
  // trailing text, brackets nested 200 deep, and a text longer than window_settings_max_bytes.
  // Only the first 80 characters go into the trace, since some cases are very long.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.json.substr(0, 80));
    auto read = shell::read_window_settings(c.json);
    ASSERT_FALSE(read.has_value());
    // Every refusal has the json kind, whether it comes from the parser, a field name, a value, or
    // a limit.
    EXPECT_EQ(read.error().kind, shell::ErrorKind::json);
    EXPECT_NE(read.error().message.find(c.says), std::string::npos) << read.error().message;
  }
}

// Only the exact path index.html loads the frontend address itself. Other application paths
// resolve against it as Url::resolve does: about.html replaces the last segment, ./index.html is a
// different path, a backslash becomes a slash, and %zz is kept. Addresses read by read_window_url
// load as they are, with the host normalised.
TEST(WindowSettings, AddressesResolveAgainstTheFrontend) {
  auto frontend = url("https://orv.marrowby.example/admin");
  struct Case {
    shell::WindowUrl window;
    std::string_view loads;
  };
  std::vector<Case> const cases = {
      {shell::AppRelativePath{"index.html"}, "https://orv.marrowby.example/admin"},
      {shell::AppRelativePath{"about.html"}, "https://orv.marrowby.example/about.html"},
      {shell::AppRelativePath{"./index.html"}, "https://orv.marrowby.example/index.html"},
      {shell::AppRelativePath{"/other"}, "https://orv.marrowby.example/other"},
      {shell::AppRelativePath{"..\\x.html"}, "https://orv.marrowby.example/x.html"},
      {shell::AppRelativePath{"%zz.html"}, "https://orv.marrowby.example/%zz.html"},
      {shell::read_window_url("https://bücher.example/"), "https://xn--bcher-kva.example/"},
      {shell::read_window_url("https://elsewhere.example/x?y=1"), "https://elsewhere.example/x?y=1"},
      {shell::read_window_url("orv://localhost/a"), "orv://localhost/a"},
  };
  for (auto const& c : cases) {
    // Each case must resolve, since every window address here is valid.
    auto loaded = shell::resolve_window_address(c.window, frontend);
    ASSERT_TRUE(loaded.has_value()) << c.loads;
    EXPECT_EQ(loaded->text(), c.loads);
  }
}

}  // namespace
