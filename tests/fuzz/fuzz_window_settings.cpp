// read_window_settings on arbitrary text (the options of a window or web-view
// creation call arrive this way).
//
// Properties: the same text always reads the same way; a document that is
// not JSON, not an object, has a top-level key outside the accepted
// spellings, or names one field twice (under any two spellings) is refused;
// "{}" is the default record; a record that reads gives a window address
// that resolves against the frontend without fault.

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "shell/core/window_settings.hpp"

namespace {

using nlohmann::json;

// All spellings of one field fold to the same name: drop '-' and '_', lower
// the case ("minWidth", "min-width" -> "minwidth").
std::string folded(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '-' || c == '_') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

std::set<std::string, std::less<>> const& spellings() {
  static std::set<std::string, std::less<>> const all = [] {
    std::set<std::string, std::less<>> s;
    for (std::string_view k : shell::window_settings_spellings()) s.emplace(k);
    return s;
  }();
  return all;
}

// Records the keys of the top-level object as they come, repeats included
// (a DOM would keep only the last of them).
struct TopLevelKeys : json::json_sax_t {
  int depth = 0;
  bool object_at_top = false;
  std::vector<std::string> keys;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, string_t const&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    if (depth == 0) object_at_top = true;
    ++depth;
    return true;
  }
  bool key(string_t& k) override {
    if (depth == 1) keys.push_back(k);
    return true;
  }
  bool end_object() override {
    --depth;
    return true;
  }
  bool start_array(std::size_t) override {
    ++depth;
    return true;
  }
  bool end_array() override {
    --depth;
    return true;
  }
  bool parse_error(std::size_t, std::string const&, json::exception const&) override { return false; }
};

shell::Url const& frontend() {
  static shell::Url const url = *shell::Url::parse("https://orv.marrowby.example/admin");
  return url;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orv::fuzz::make_glib_warnings_fatal();
  // Every spelling must fold onto one of the 61 fields, and each field be
  // reachable: a table that drifted would make the checks below meaningless.
  std::set<std::string> fields;
  for (auto const& k : spellings()) fields.insert(folded(k));
  ORV_FUZZ_CHECK(spellings().size() == 97);
  ORV_FUZZ_CHECK(fields.size() == 61);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view text = orv::fuzz::as_text(data, size);
  auto first = shell::read_window_settings(text);
  auto second = shell::read_window_settings(text);
  ORV_FUZZ_CHECK(first.has_value() == second.has_value());
  if (first) {
    ORV_FUZZ_CHECK(*first == *second);
  } else {
    ORV_FUZZ_CHECK(first.error().kind == second.error().kind);
    ORV_FUZZ_CHECK(first.error().message == second.error().message);
    ORV_FUZZ_CHECK(!first.error().message.empty());
  }

  TopLevelKeys sax;
  bool const well_formed = json::sax_parse(text.begin(), text.end(), &sax, json::input_format_t::json, true, false);
  if (!well_formed || !sax.object_at_top) ORV_FUZZ_CHECK(!first);
  std::set<std::string> seen;
  for (auto const& key : sax.keys) {
    if (!spellings().contains(key)) ORV_FUZZ_CHECK(!first);
    if (!seen.insert(folded(key)).second) ORV_FUZZ_CHECK(!first);
  }

  if (!first) return 0;
  if (sax.keys.empty()) ORV_FUZZ_CHECK(*first == shell::WindowSettings{});

  auto address = shell::resolve_window_address(first->url, frontend());
  if (auto const* path = std::get_if<shell::AppRelativePath>(&first->url); path && path->path.native() == "index.html") {
    ORV_FUZZ_CHECK(address.has_value() && *address == frontend());
  }
  return 0;
}
