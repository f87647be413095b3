// The window and webview groups' shared arguments, from argument text: the
// optional `label` naming another window or web view, and a point {x, y};
// with the point, the physical values made from it. The first line is the
// caller's label, the rest the argument text.
//
// Properties: a label is the caller's when absent or null, the given text
// when a string, and refused otherwise; a point is accepted exactly when x
// and y are both finite numbers, and keeps them; physical values are whole
// numbers within the range a double holds exactly, whatever the scale.
// Refusals are "InvalidArgs" errors naming the field and the command.

#include <cmath>
#include <optional>
#include <string>

#include "fuzz_check.hpp"
#include "shell/bridge/app_state.hpp"
#include "shell/bridge/args.hpp"
#include "shell/bridge/message.hpp"
#include "shell/groups/window.hpp"

namespace {

using nlohmann::json;
using namespace shell::groups;
using shell::ErrorKind;

void check_refusal(shell::Error const& error, std::string_view command, std::string_view field) {
  ORV_FUZZ_CHECK(error.kind == ErrorKind::invalid_args);
  ORV_FUZZ_CHECK(error.message.starts_with("invalid args `" + std::string(field) + "` for command `" +
                                           std::string(command) + "`: expected "));
}

std::optional<double> finite_at(json const& args, char const* field) {
  if (!args.contains(field) || !args[field].is_number()) return std::nullopt;
  double v = args[field].get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

void check_whole(json const& value, char const* field) {
  ORV_FUZZ_CHECK(value.contains(field) && value[field].is_number_integer());
  ORV_FUZZ_CHECK(std::abs(value[field].get<std::int64_t>()) <= std::int64_t{9'000'000'000'000'000});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view rest = orv::fuzz::as_text(data, size);
  std::string caller(orv::fuzz::next_line(rest));
  auto parsed = shell::bridge::parse_args(rest);
  if (!parsed) return 0;
  json const& args = *parsed;

  static shell::bridge::AppState state;
  shell::bridge::CallContext call{"set_title", caller, caller, args, state};
  bool has_label = args.contains("label") && !args["label"].is_null();
  bool label_ok = !has_label || args["label"].is_string();
  auto label = target_label(call, call.window_label);
  ORV_FUZZ_CHECK(label.has_value() == label_ok);
  if (label) {
    ORV_FUZZ_CHECK(*label == (has_label ? args["label"].get<std::string>() : caller));
  } else {
    check_refusal(label.error(), "set_title", "label");
  }
  auto given = shell::bridge::optional_string_field(call, "label");
  ORV_FUZZ_CHECK(given.has_value() == label_ok);
  if (given) ORV_FUZZ_CHECK(given->has_value() == has_label);

  auto x = finite_at(args, "x");
  auto y = finite_at(args, "y");
  auto point = point_arg(args, "set_position");
  ORV_FUZZ_CHECK(point.has_value() == (x && y));
  if (!point) {
    ORV_FUZZ_CHECK(point.error().kind == ErrorKind::invalid_args);
    ORV_FUZZ_CHECK(point.error().message.find("` for command `set_position`: expected ") != std::string::npos);
    return 0;
  }
  ORV_FUZZ_CHECK(point->x == *x && point->y == *y);
  int scale = args.contains("scale") && args["scale"].is_number_integer() ? args["scale"].get<int>() : 1;
  json position = physical_position(point->x, point->y, scale);
  json extent = physical_size(point->x, point->y, scale);
  check_whole(position, "x");
  check_whole(position, "y");
  check_whole(extent, "width");
  check_whole(extent, "height");
  return 0;
}
