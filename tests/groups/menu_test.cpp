/*
 * Checks the menu group against a FakePlatform that records what the toolkit side is asked to do.
 * A fixture registers the commands on one CommandGroup with one AppState, so resources made by one
 * call are found by later ones, and calls come from web view and window main. The checks cover
 * making entries and reading them back, positions, refused shapes and values, icons, ownership by
 * web view, deeply shared nesting, rollback of a failed new, the default menu's About entry, and
 * the commands that reach the platform.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call.hpp"
#include "shell/bridge/app_state.hpp"
#include "shell/groups/image.hpp"
#include "shell/groups/menu.hpp"

namespace shell::groups {
namespace {

using nlohmann::json;

// The toolkit half, reduced to a record of what it was asked.
class FakePlatform : public MenuPlatform {
 public:
  // Records the rid of each node reported as changed.
  void changed(MenuNode const& node) override { changes.push_back(node.rid); }
  Result<void> popup(std::shared_ptr<MenuNode> menu, std::string const& window, std::optional<Point>) override {
    // Only the window main exists here; any other label is refused as a window error.
    if (window != "main") return fail(ErrorKind::window, "window " + window + " not found");
    shown.push_back(menu->rid);
    return {};
  }
  Result<void> set_window_menu(std::shared_ptr<MenuNode> menu, std::string const& window) override {
    if (window != "main") return fail(ErrorKind::window, "window " + window + " not found");
    bars.push_back(menu->rid);
    return {};
  }
  // Routed through the window-menu path, so an app menu also lands in bars.
  Result<void> set_app_menu(std::shared_ptr<MenuNode> menu) override { return set_window_menu(menu, "main"); }
  // Any image scales to a 16 x 16 icon of filler bytes, unless can_scale is cleared, in which case
  // scaling fails.
  std::optional<MenuIcon> scaled_icon(Image const&) override {
    if (!can_scale) return std::nullopt;
    return MenuIcon{std::nullopt, std::vector<std::uint8_t>(16 * 16 * 4, 7), 16, 16};
  }
  std::vector<std::uint64_t> changes, shown, bars;
  bool can_scale = true;
};

class MenuModel : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_ = std::make_shared<FakePlatform>();
    add_menu_commands(group_, platform_, DefaultMenuInfo{"Quelvane Orv", "0.1.0", std::nullopt, std::nullopt});
  }

  // From the window "main"; the arguments as the bridge hands them over,
  // parsed from the page's JSON text.
  Result<json> call(std::string const& command, json args, std::string const& webview = "main") {
    // Dumping and parsing the arguments gives them the JSON types that a page's text would
    // produce, rather than those of the C++ values built here.
    return TestCall(command, json::parse(args.dump()), state_, webview, "main").run(group_);
  }

  // ok and error each expect one outcome and report the other. On the unexpected side they give an
  // empty value.
  json ok(std::string const& command, json args) {
    auto got = call(command, std::move(args));
    EXPECT_TRUE(got) << command << ": " << (got ? "" : got.error().message);
    return got ? *got : json();
  }

  std::string error(std::string const& command, json args, std::string const& webview = "main") {
    auto got = call(command, std::move(args), webview);
    EXPECT_FALSE(got) << command << " answered " << (got ? got->dump() : "");
    return got ? "" : got.error().message;
  }

  // new answers [rid, id]. make keeps the rid, or 0 when new failed, which ok has already
  // reported.
  std::uint64_t make(json kind, json options) {
    json made = ok("new", {{"kind", std::move(kind)}, {"options", std::move(options)}});
    return made.is_array() ? made[0].get<std::uint64_t>() : 0;
  }

  bridge::CommandGroup group_{"menu"};
  bridge::AppState state_;
  std::shared_ptr<FakePlatform> platform_;
};

TEST_F(MenuModel, NewAppendItemsGetAndTextRoundTrip) {
  // The given id comes back as the second element of the answer.
  json made = ok("new", {{"kind", "MenuItem"}, {"options", {{"id", "save"}, {"text", "Save"}, {"accelerator", "CmdOrCtrl+S"}}}});
  ASSERT_TRUE(made.is_array());
  EXPECT_EQ(made[1], "save");
  auto item = made[0].get<std::uint64_t>();
  auto check = make("Check", {{"text", "Wrap"}, {"checked", true}});
  auto menu = make("Menu", json::object());

  // Items may be a bare rid or a [rid, kind] pair. prepend also takes a new entry's description
  // and makes it in place, so the list reads separator, item, check.
  ok("append", {{"rid", menu}, {"kind", "Menu"}, {"items", json::array({item, json::array({check, "Check"})})}});
  ok("prepend", {{"rid", menu}, {"items", {{"kind", "Predefined"}, {"options", {{"item", "Separator"}}}}}});
  json items = ok("items", {{"rid", menu}, {"kind", "Menu"}});
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]["item"], "Separator");
  EXPECT_EQ(items[1], (json{{"rid", item}, {"id", "save"}, {"kind", "MenuItem"}, {"text", "Save"},
                            {"enabled", true}, {"accelerator", "CmdOrCtrl+S"}}));
  EXPECT_EQ(items[2]["checked"], true);
  // A missing id is the rid's text.
  EXPECT_EQ(items[2]["id"], std::to_string(check));

  ok("set_text", {{"rid", item}, {"text", "Save As"}});
  EXPECT_EQ(ok("text", {{"rid", item}}), "Save As");
  EXPECT_EQ(ok("get", {{"rid", menu}, {"id", "save"}})["text"], "Save As");
  // An id found nowhere in the menu answers null rather than refusing.
  EXPECT_TRUE(ok("get", {{"rid", menu}, {"id", "nothing"}}).is_null());
  ok("set_enabled", {{"rid", item}, {"enabled", false}});
  EXPECT_EQ(ok("is_enabled", {{"rid", item}}), false);
  ok("set_checked", {{"rid", check}, {"checked", false}});
  EXPECT_EQ(ok("is_checked", {{"rid", check}}), false);
  // Each setter reports its node to the platform as changed.
  EXPECT_FALSE(platform_->changes.empty());
}

TEST_F(MenuModel, InsertRemoveAndPositions) {
  auto menu = make("Menu", json::object());
  auto a = make("MenuItem", {{"text", "a"}});
  auto b = make("MenuItem", {{"text", "b"}});
  auto c = make("MenuItem", {{"text", "c"}});
  ok("append", {{"rid", menu}, {"items", json::array({a, c})}});
  // position 1 places b between a and c; position 4 with three items is past the end.
  ok("insert", {{"rid", menu}, {"items", b}, {"position", 1}});
  auto texts = [&] {
    std::string out;
    for (auto const& r : ok("items", {{"rid", menu}})) out += r["text"].get<std::string>();
    return out;
  };
  EXPECT_EQ(texts(), "abc");
  EXPECT_EQ(error("insert", {{"rid", menu}, {"items", a}, {"position", 4}}),
            "position 4 is past the end of menu " + std::to_string(menu) + " (3 items)");
  // remove_at answers the removed entry as [rid, kind], and answers null for a position beyond the
  // end. remove takes the same pair form, and removing an entry no longer present is refused.
  EXPECT_EQ(ok("remove_at", {{"rid", menu}, {"position", 0}}), json::array({a, "MenuItem"}));
  EXPECT_TRUE(ok("remove_at", {{"rid", menu}, {"position", 9}}).is_null());
  ok("remove", {{"rid", menu}, {"item", json::array({c, "MenuItem"})}});
  EXPECT_EQ(texts(), "b");
  EXPECT_EQ(error("remove", {{"rid", menu}, {"item", c}}),
            "item " + std::to_string(c) + " is not in menu " + std::to_string(menu));
}

TEST_F(MenuModel, RefusedShapes) {
  auto menu = make("Menu", json::object());
  auto sub = make("Submenu", {{"text", "More"}});
  auto inner = make("Submenu", {{"text", "Inner"}});
  auto item = make("MenuItem", {{"text", "x"}});
  // sub now holds inner, so putting sub inside inner would make a loop.
  ok("append", {{"rid", sub}, {"items", inner}});
  auto rid = [](std::uint64_t r) { return std::to_string(r); };
  // Adding a menu to itself, or to anything it holds, is refused with a message naming the item
  // and the menu. A plain Menu cannot be an item, and a getter or setter refuses a field its kind
  // lacks. In Ctrl+Hyper the last part is the key, so Hyper is reported as an unknown key.
  struct Case {
    char const* command;
    json args;
    std::string message;
  } const cases[] = {
      {"append", {{"rid", menu}, {"items", menu}}, "menu " + rid(menu) + " cannot be an item; use a Submenu"},
      {"append", {{"rid", inner}, {"items", sub}}, "item " + rid(sub) + " holds menu " + rid(inner)},
      {"append", {{"rid", sub}, {"items", sub}}, "item " + rid(sub) + " holds menu " + rid(sub)},
      {"append", {{"rid", item}, {"items", sub}}, "resource " + rid(item) + " is a MenuItem, not a menu or submenu"},
      {"items", {{"rid", sub}, {"kind", "Menu"}}, "resource " + rid(sub) + " is a Submenu, not a Menu"},
      {"items", {{"rid", sub}, {"kind", "Tray"}}, "unknown menu kind \"Tray\""},
      {"items", {{"rid", 999999}}, "resource 999999 not found"},
      {"items", {{"rid", "1"}}, "invalid args `rid` for command `items`: expected a non-negative integer"},
      {"is_checked", {{"rid", item}}, "a MenuItem has no checked state"},
      {"text", {{"rid", menu}}, "a Menu has no text"},
      {"set_text", {{"rid", item}}, "invalid args `text` for command `set_text`: expected a string"},
      {"set_enabled", {{"rid", item}, {"enabled", "yes"}}, "invalid args `enabled` for command `set_enabled`: expected a boolean"},
      {"set_accelerator", {{"rid", item}, {"accelerator", "Ctrl+Hyper"}}, "invalid accelerator \"Ctrl+Hyper\": unknown key \"Hyper\""},
      {"set_accelerator", {{"rid", sub}, {"accelerator", "Ctrl+A"}}, "a Submenu has no accelerator"},
      {"set_icon", {{"rid", item}, {"icon", nullptr}}, "a MenuItem has no icon"},
      {"new", {{"kind", "Tray"}}, "invalid args `kind` for command `new`: expected Menu, Submenu, MenuItem, Check, Icon or Predefined"},
      {"new", {{"kind", "MenuItem"}, {"options", json::object()}}, "invalid args `text` for command `new`: expected a string"},
      {"new", {{"kind", "Predefined"}, {"options", {{"item", "Explode"}}}}, "invalid args `item` for command `new`: expected a predefined item name"},
      {"new", {{"kind", "Icon"}, {"options", {{"text", "i"}, {"icon", {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}}}}},
       "invalid args `icon` for command `new`: expected width x height x 4 bytes of rgba"},
      {"new", {{"kind", "Icon"}, {"options", {{"text", "i"}, {"icon", 77}}}}, "resource 77 not found"},
      {"popup", {{"rid", menu}, {"window", "other"}}, "window other not found"},
      {"popup", {{"rid", menu}, {"at", {{"x", 1}}}}, "invalid args `y` for command `popup`: expected a number"},
      {"set_as_window_menu", {{"rid", item}}, "resource " + rid(item) + " is a MenuItem, not a menu or submenu"},
  };
  for (auto const& c : cases) EXPECT_EQ(error(c.command, c.args), c.message) << c.command << " " << c.args;
  // A refused accelerator leaves the old one.
  ok("set_accelerator", {{"rid", item}, {"accelerator", "Alt+X"}});
  (void)call("set_accelerator", {{"rid", item}, {"accelerator", "Alt+"}});
  EXPECT_EQ(ok("get", {{"rid", menu}, {"id", "none"}}), nullptr);
  ok("append", {{"rid", menu}, {"items", item}});
  // The Alt+ call above was refused, so the record still shows Alt+X.
  EXPECT_EQ(ok("items", {{"rid", menu}})[0]["accelerator"], "Alt+X");
}

TEST_F(MenuModel, IconsFromPixelsOrImages) {
  // 2 x 3 pixels need 24 bytes; the icon's record shows only its size.
  json pixels = {{"rgba", std::vector<int>(2 * 3 * 4, 255)}, {"width", 2}, {"height", 3}};
  auto icon = make("Icon", {{"text", "i"}, {"icon", pixels}});
  auto menu = make("Menu", json::object());
  ok("append", {{"rid", menu}, {"items", icon}});
  auto record = [&] { return ok("items", {{"rid", menu}})[0]["icon"]; };
  EXPECT_EQ(record(), (json{{"width", 2}, {"height", 3}}));
  auto image = [&] { return state_.resources.add("main", std::make_shared<Image>(std::vector<std::uint8_t>(4), 1, 1)); };
  // An Image resource goes through the platform's scaling, so the record reads 16 x 16. null
  // clears the icon.
  ok("set_icon", {{"rid", icon}, {"icon", image()}});
  EXPECT_EQ(record(), (json{{"width", 16}, {"height", 16}}));
  ok("set_icon", {{"rid", icon}, {"icon", nullptr}});
  EXPECT_TRUE(record().is_null());
  auto gone = image();
  // A closed image rid is not found. With scaling switched off, an open one is refused as
  // unscalable.
  ASSERT_TRUE(state_.resources.close("main", gone));
  EXPECT_EQ(error("set_icon", {{"rid", icon}, {"icon", gone}}), "resource " + std::to_string(gone) + " not found");
  platform_->can_scale = false;
  auto unscaled = image();
  EXPECT_EQ(error("set_icon", {{"rid", icon}, {"icon", unscaled}}),
            "cannot scale image " + std::to_string(unscaled) + " to an icon");
  // Pixel icons must be 1 to 256 pixels a side; a width of 300 is refused.
  EXPECT_EQ(error("set_icon", {{"rid", icon}, {"icon", {{"rgba", json::array()}, {"width", 300}, {"height", 1}}}}),
            "invalid args `icon` for command `set_icon`: expected an icon of 1 to 256 pixels a side");
}

TEST_F(MenuModel, ResourcesBelongToTheirWebViewAndCloseForGood) {
  auto item = make("MenuItem", {{"text", "x"}});
  // The item belongs to main, so other cannot find it, and once it is closed main cannot either.
  EXPECT_EQ(error("text", {{"rid", item}}, "other"), "resource " + std::to_string(item) + " not found");
  ASSERT_TRUE(state_.resources.close("main", item));
  EXPECT_EQ(error("text", {{"rid", item}}), "resource " + std::to_string(item) + " not found");
}

TEST_F(MenuModel, DeepSharedAndLargeNesting) {
  // Every level shares one item twice over, so a walk that does not skip
  // what it has seen costs twice as much per level.
  auto shared = make("MenuItem", {{"id", "leaf"}, {"text", "leaf"}});
  // Level i holds level i - 1 twice plus the shared leaf, so 300 levels give about 2^300 paths to
  // the leaf. get must still find its rid, and answer null for an unknown id.
  auto top = make("Submenu", {{"text", "0"}});
  ok("append", {{"rid", top}, {"items", json::array({shared, shared})}});
  for (int i = 1; i < 300; ++i) {
    auto next = make("Submenu", {{"text", std::to_string(i)}});
    ok("append", {{"rid", next}, {"items", json::array({top, top, shared})}});
    top = next;
  }
  auto menu = make("Menu", json::object());
  ok("append", {{"rid", menu}, {"items", top}});
  EXPECT_EQ(ok("get", {{"rid", menu}, {"id", "leaf"}})["rid"], shared);
  EXPECT_TRUE(ok("get", {{"rid", menu}, {"id", "none"}}).is_null());

  // An item holding more than the limit goes nowhere.
  auto wide = make("Submenu", {{"text", "wide"}});
  json leaves = json::array();
  // wide accepts exactly max_entries_below new leaves. Adding wide into menu is then refused, with
  // the message giving the limit as 10000.
  for (std::size_t i = 0; i < max_entries_below; ++i) leaves.push_back({{"kind", "MenuItem"}, {"options", {{"text", "x"}}}});
  ok("append", {{"rid", wide}, {"items", leaves}});
  EXPECT_EQ(error("append", {{"rid", menu}, {"items", wide}}),
            "item " + std::to_string(wide) + " holds more than 10000 entries");
}

TEST_F(MenuModel, AFailedNewLeavesNothingBehind) {
  std::size_t before = state_.resources.size();
  // The first nested entry is made, the second is refused: neither stays.
  error("new", {{"kind", "Menu"},
                {"options", {{"items", json::array({{{"kind", "MenuItem"}, {"options", {{"text", "ok"}}}},
                                                     {{"kind", "MenuItem"}, {"options", json::object()}}})}}}});
  // The second nested entry lacks its text, so new is refused. An unchanged count shows the first
  // entry, already made, was taken away again.
  EXPECT_EQ(state_.resources.size(), before);
}

TEST_F(MenuModel, DefaultMenuCarriesTheAboutInformation) {
  // Looks through each submenu of the made menu for the predefined About entry; made[0] is the
  // menu's rid.
  auto find_about = [this](json const& made) {
    for (auto const& sub : ok("items", {{"rid", made[0]}})) {
      for (auto const& entry : ok("items", {{"rid", sub["rid"]}})) {
        if (entry.value("item", "") == "About") return entry;
      }
    }
    return json();
  };
  json about = find_about(ok("create_default", json::object()));
  EXPECT_EQ(about["text"], "About Quelvane Orv");
  EXPECT_EQ(about["about"]["name"], "Quelvane Orv");
  EXPECT_EQ(about["about"]["version"], "0.1.0");
  EXPECT_EQ(about["about"]["authors"], json::array());
  EXPECT_TRUE(about["about"]["copyright"].is_null());

  bridge::CommandGroup other{"menu"};
  add_menu_commands(other, platform_, DefaultMenuInfo{"Quelvane Orv", "0.1.0", "marrowby", "(c) marrowby"});
  auto made = TestCall("create_default", json::object(), state_).run(other);
  ASSERT_TRUE(made);
  about = find_about(*made);
  EXPECT_EQ(about["about"]["authors"], json::array({"marrowby"}));
  EXPECT_EQ(about["about"]["copyright"], "(c) marrowby");
}

TEST_F(MenuModel, PlatformCommandsReachTheToolkitHalf) {
  auto menu = make("Menu", json::object());
  // popup answers null and records one showing. The window and app menu commands each record a bar
  // entry through the fake.
  EXPECT_TRUE(ok("popup", {{"rid", menu}, {"at", {{"x", 3}, {"y", 4}}}}).is_null());
  ok("set_as_window_menu", {{"rid", menu}});
  ok("set_as_app_menu", {{"rid", menu}});
  EXPECT_EQ(platform_->shown, std::vector<std::uint64_t>{menu});
  EXPECT_EQ(platform_->bars, (std::vector<std::uint64_t>{menu, menu}));
  // The two nsapp commands answer null here.
  EXPECT_TRUE(ok("set_as_windows_menu_for_nsapp", {{"rid", menu}}).is_null());
  EXPECT_TRUE(ok("set_as_help_menu_for_nsapp", {{"rid", menu}}).is_null());
}

}  // namespace
}  // namespace shell::groups
