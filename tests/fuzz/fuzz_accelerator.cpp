// Menu accelerators: gtk_accelerator on any text.
//
// Properties: the text is accepted exactly when a reference reading of the
// grammar accepts it (modifiers taken one at a time off the front, each
// followed by '+', then one key from a table written out here), and the GTK
// text it gives is the one the reference builds: modifiers in the order
// Control, Alt, Shift, Super, then the key's name. A refusal is an
// "Accelerator" error quoting the text.

#include <map>
#include <optional>
#include <string>

#include "fuzz_check.hpp"
#include "shell/groups/menu_accelerator.hpp"

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = g_ascii_tolower(c);
  return out;
}

struct Spelling {
  std::string_view text;
  unsigned bit;  // 1 Control, 2 Alt, 4 Shift, 8 Super
};
constexpr Spelling modifier_spellings[] = {
    {"cmdorctrl", 1}, {"commandorcontrol", 1}, {"cmdorcontrol", 1}, {"commandorctrl", 1},
    {"ctrl", 1},      {"control", 1},          {"alt", 2},          {"option", 2},
    {"shift", 4},     {"super", 8},            {"cmd", 8},          {"command", 8},
    {"meta", 8},
};

// Lower-case spelling -> GDK key name.
std::map<std::string, std::string> const& key_names() {
  static std::map<std::string, std::string> const keys = [] {
    std::map<std::string, std::string> k;
    for (char c = 'a'; c <= 'z'; ++c) k[std::string(1, c)] = std::string(1, c);
    for (char c = '0'; c <= '9'; ++c) {
      k[std::string(1, c)] = std::string(1, c);
      k["numpad" + std::string(1, c)] = "KP_" + std::string(1, c);
    }
    for (int n = 1; n <= 24; ++n) k["f" + std::to_string(n)] = "F" + std::to_string(n);
    std::pair<char const*, char const*> const named[] = {
        {"space", "space"},       {"enter", "Return"},     {"return", "Return"},       {"tab", "Tab"},
        {"escape", "Escape"},     {"esc", "Escape"},       {"backspace", "BackSpace"}, {"delete", "Delete"},
        {"del", "Delete"},        {"insert", "Insert"},    {"home", "Home"},           {"end", "End"},
        {"pageup", "Page_Up"},    {"pagedown", "Page_Down"}, {"up", "Up"},             {"down", "Down"},
        {"left", "Left"},         {"right", "Right"},      {"arrowup", "Up"},          {"arrowdown", "Down"},
        {"arrowleft", "Left"},    {"arrowright", "Right"}, {"plus", "plus"},           {"minus", "minus"},
        {"printscreen", "Print"}, {",", "comma"},          {".", "period"},            {"/", "slash"},
        {";", "semicolon"},       {"'", "apostrophe"},     {"[", "bracketleft"},       {"]", "bracketright"},
        {"\\", "backslash"},      {"`", "grave"},          {"-", "minus"},             {"=", "equal"},
    };
    for (auto [spelling, name] : named) k[spelling] = name;
    return k;
  }();
  return keys;
}

std::optional<std::string> reference(std::string_view text) {
  unsigned held = 0;
  std::string rest = ascii_lower(text);
  for (bool took = true; took;) {
    took = false;
    for (auto const& m : modifier_spellings) {
      std::string prefix = std::string(m.text) + "+";
      if (!rest.starts_with(prefix)) continue;
      if (held & m.bit) return std::nullopt;
      held |= m.bit;
      rest.erase(0, prefix.size());
      took = true;
      break;
    }
  }
  auto key = key_names().find(rest);
  if (key == key_names().end()) return std::nullopt;
  std::string out;
  if (held & 1) out += "<Control>";
  if (held & 2) out += "<Alt>";
  if (held & 4) out += "<Shift>";
  if (held & 8) out += "<Super>";
  return out + key->second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view text = orv::fuzz::as_text(data, size);
  if (text.size() > 256) return 0;
  auto got = shell::groups::gtk_accelerator(text);
  auto want = reference(text);
  ORV_FUZZ_CHECK(got.has_value() == want.has_value());
  if (got) {
    ORV_FUZZ_CHECK(*got == *want);
  } else {
    ORV_FUZZ_CHECK(got.error().kind == shell::ErrorKind::accelerator);
    ORV_FUZZ_CHECK(got.error().message.starts_with("invalid accelerator \"" + std::string(text) + "\": "));
  }
  return 0;
}
