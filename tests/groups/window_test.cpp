/*
 * Tests the window group's value helpers: logical-to-physical pixel conversion, monitor records
 * and lookup by point, label and point argument decoding, and theme naming. None of them needs a
 * live window. Only target_label needs a call context, which TestCall builds over a default
 * bridge::AppState. Expected JSON is compared whole, so key names matter as much as values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "call.hpp"
#include "shell/bridge/app_state.hpp"
#include "shell/groups/window.hpp"

namespace shell::groups {
namespace {

using nlohmann::json;

// Logical values are multiplied by the scale and rounded to integers: -10, 0.5 at scale 3 gives
// -30 and 1.5, which becomes 2. Negative sizes pass through unclamped.
TEST(WindowValues, PhysicalPixelsAreLogicalTimesScale) {
  struct Case {
    double x, y;
    int scale;
    json position;
    json size;
  } const cases[] = {
      {1440, 900, 1, {{"x", 1440}, {"y", 900}}, {{"width", 1440}, {"height", 900}}},
      {1440, 900, 2, {{"x", 2880}, {"y", 1800}}, {{"width", 2880}, {"height", 1800}}},
      {-10, 0.5, 3, {{"x", -30}, {"y", 2}}, {{"width", -30}, {"height", 2}}},
      // A scale the toolkit cannot mean counts as 1.
      {7, 8, 0, {{"x", 7}, {"y", 8}}, {{"width", 7}, {"height", 8}}},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(physical_position(c.x, c.y, c.scale), c.position) << c.x << "," << c.y << " x" << c.scale;
    EXPECT_EQ(physical_size(c.x, c.y, c.scale), c.size) << c.x << "," << c.y << " x" << c.scale;
  }
}

// Bounds and work area are stored in logical units and multiplied by this monitor's own scale.
// With scale 2, x 1920 becomes 3840, the work-area top 32 becomes 64 and its height 688 becomes
// 1376. A missing name reads back as null.
TEST(WindowValues, MonitorRecordUsesTheMonitorsOwnScale) {
  MonitorInfo m{"HDMI-1", {1920, 0, 1280, 720}, {1920, 32, 1280, 688}, 2};
  json expected = {
      {"name", "HDMI-1"},
      {"size", {{"width", 2560}, {"height", 1440}}},
      {"position", {{"x", 3840}, {"y", 0}}},
      {"workArea", {{"position", {{"x", 3840}, {"y", 64}}}, {"size", {{"width", 2560}, {"height", 1376}}}}},
      {"scaleFactor", 2},
  };
  EXPECT_EQ(monitor_json(m), expected);
  m.name.reset();
  EXPECT_TRUE(monitor_json(m)["name"].is_null());
}

// A point hits a monitor when it lies inside that monitor's logical rectangle times its scale,
// left and top edges included, right and bottom excluded. So 1919.5 lands on left, 6399 (3840 +
// 2559) on right, and 6400 on neither. Physical 1920 to 3839 belongs to no monitor.
TEST(WindowValues, MonitorAtPhysicalPoint) {
  // Left 1920x1080 at scale 1, right 1280x720 logical at scale 2 (physical 3840.. wide 2560).
  std::vector<MonitorInfo> const monitors = {
      {"left", {0, 0, 1920, 1080}, {}, 1},
      {"right", {1920, 0, 1280, 720}, {}, 2},
  };
  struct Case {
    Point point;
    std::optional<std::size_t> monitor;
  } const cases[] = {
      {{0, 0}, 0},          {{1919.5, 1079}, 0},  {{1920, 0}, std::nullopt},  // right starts at 3840 physical
      {{3840, 0}, 1},       {{6399, 1439}, 1},    {{6400, 0}, std::nullopt},
      {{-1, 0}, std::nullopt}, {{100, 1080}, std::nullopt},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(monitor_at_physical_point(monitors, c.point), c.monitor) << c.point.x << "," << c.point.y;
  }
  EXPECT_EQ(monitor_at_physical_point({}, Point{0, 0}), std::nullopt);
}

// An absent or null label falls back to the second argument, here the call's own window label,
// expected to be "main". An empty string is accepted as given, and any non-string type fails.
TEST(WindowValues, TargetLabel) {
  struct Case {
    json args;
    char const* label;  // null: an error
  } const cases[] = {
      {json::object(), "main"},
      {{{"label", nullptr}}, "main"},
      {{{"label", "other"}}, "other"},
      {{{"label", ""}}, ""},
      {{{"label", 3}}, nullptr},
      {{{"label", {{"x", 1}}}}, nullptr},
  };
  bridge::AppState state;
  for (auto const& c : cases) {
    TestCall call("title", c.args, state);
    auto got = target_label(call.context(), call.context().window_label);
    if (c.label == nullptr) {
      ASSERT_FALSE(got) << c.args;
      EXPECT_EQ(got.error().message, "invalid args `label` for command `title`: expected a string");
    } else {
      ASSERT_TRUE(got) << c.args;
      EXPECT_EQ(*got, c.label);
    }
  }
}

// x is checked before y, so when both are bad only x is reported. Integers and fractions count as
// numbers; text and null do not.
TEST(WindowValues, PointArgument) {
  auto good = point_arg({{"x", 10}, {"y", -2.5}}, "monitor_from_point");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->x, 10);
  EXPECT_EQ(good->y, -2.5);
  struct Case {
    json args;
    char const* message;
  } const cases[] = {
      {json::object(), "invalid args `x` for command `monitor_from_point`: expected a number"},
      {{{"x", 1}}, "invalid args `y` for command `monitor_from_point`: expected a number"},
      {{{"x", "1"}, {"y", 1}}, "invalid args `x` for command `monitor_from_point`: expected a number"},
      {{{"x", 1}, {"y", nullptr}}, "invalid args `y` for command `monitor_from_point`: expected a number"},
  };
  for (auto const& c : cases) {
    auto got = point_arg(c.args, "monitor_from_point");
    ASSERT_FALSE(got) << c.args;
    EXPECT_EQ(got.error().message, c.message);
  }
}

// Dark comes from prefer_dark or from "dark" or "Dark" after a '-' or ':' in the theme name. A
// name that merely contains it, such as "darkness", stays light.
TEST(WindowValues, ThemeName) {
  struct Case {
    bool prefer_dark;
    char const* theme;
    char const* expected;
  } const cases[] = {
      {false, "Adwaita", "light"}, {true, "Adwaita", "dark"},    {false, "Adwaita-dark", "dark"},
      {false, "Adwaita:dark", "dark"}, {false, "Yaru-Dark", "dark"}, {false, "", "light"},
      {false, "darkness", "light"},
  };
  for (auto const& c : cases) EXPECT_EQ(theme_name(c.prefer_dark, c.theme), c.expected) << c.theme;
}

}  // namespace
}  // namespace shell::groups
