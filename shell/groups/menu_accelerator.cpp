/*
 * Turns accelerator text such as "CmdOrCtrl+Shift+F5" into GTK's accelerator form, here
 * "<Control><Shift>F5". The text is split on '+': every part but the last must be a distinct
 * modifier name, and the last must name a key. Names are matched without regard to ASCII case. Any
 * failure returns an accelerator error that quotes the whole text and gives the reason.
 */
#include "shell/groups/menu_accelerator.hpp"

#include <array>
#include <utility>
#include <vector>

namespace shell::groups {
namespace {

// Only ASCII A to Z are folded, and every other byte is kept, so the name tables match only ASCII
// spellings.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::unexpected<Error> bad(std::string_view text, std::string_view why) {
  return fail(ErrorKind::accelerator, "invalid accelerator \"" + std::string(text) + "\": " + std::string(why));
}

// Distinct bits let one mask record the modifiers seen so far and catch a repeat, even when it is
// spelt another way, as in "Ctrl+Control".
enum Modifier : unsigned { control = 1, alt = 2, shift = 4, super = 8 };

// The token must already be lowercase. Zero means it names no modifier.
unsigned modifier_of(std::string const& token) {
  static constexpr std::array<std::pair<std::string_view, Modifier>, 13> names{{
      {"cmdorctrl", control}, {"commandorcontrol", control}, {"cmdorcontrol", control},
      {"commandorctrl", control}, {"ctrl", control}, {"control", control},
      {"alt", alt}, {"option", alt}, {"shift", shift},
      {"super", super}, {"cmd", super}, {"command", super}, {"meta", super},
  }};
  for (auto const& [name, bit] : names) {
    if (token == name) return bit;
  }
  return 0;
}

// The GDK key name, or empty for a token that names no key.
std::string key_of(std::string_view token) {
  // A single character keeps its meaning: a letter becomes its lowercase key, a digit stays as it
  // is, punctuation gets its GDK name, and anything else is refused.
  if (token.size() == 1) {
    char c = token[0];
    if (c >= 'A' && c <= 'Z') return std::string(1, static_cast<char>(c - 'A' + 'a'));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return std::string(1, c);
    static constexpr std::array<std::pair<char, std::string_view>, 11> punctuation{{
        {',', "comma"}, {'.', "period"}, {'/', "slash"}, {';', "semicolon"}, {'\'', "apostrophe"},
        {'[', "bracketleft"}, {']', "bracketright"}, {'\\', "backslash"}, {'`', "grave"},
        {'-', "minus"}, {'=', "equal"},
    }};
    for (auto const& [p, name] : punctuation) {
      if (c == p) return std::string(name);
    }
    return {};
  }
  std::string t = lower(token);
  // Accepts "f1" to "f24". "f0" gives n = 0, and "f05" is refused by the t[1] check. A lone "f"
  // never gets here, because it was taken as the letter key above.
  if (t.size() >= 2 && t.size() <= 3 && t[0] == 'f') {
    int n = 0;
    for (char c : t.substr(1)) {
      if (c < '0' || c > '9') return {};
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 24 && t[1] != '0') return "F" + std::to_string(n);
    return {};
  }
  // For example, "Numpad7" gives "KP_7".
  if (t.size() == 7 && t.starts_with("numpad") && t[6] >= '0' && t[6] <= '9') return std::string("KP_") + t[6];
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 23> named{{
      {"space", "space"}, {"enter", "Return"}, {"return", "Return"}, {"tab", "Tab"},
      {"escape", "Escape"}, {"esc", "Escape"}, {"backspace", "BackSpace"}, {"delete", "Delete"},
      {"del", "Delete"}, {"insert", "Insert"}, {"home", "Home"}, {"end", "End"},
      {"pageup", "Page_Up"}, {"pagedown", "Page_Down"}, {"up", "Up"}, {"down", "Down"},
      {"left", "Left"}, {"right", "Right"}, {"plus", "plus"}, {"minus", "minus"},
      {"printscreen", "Print"}, {"arrowup", "Up"}, {"arrowdown", "Down"},
  }};
  for (auto const& [name, key] : named) {
    if (t == name) return std::string(key);
  }
  if (t == "arrowleft") return "Left";
  if (t == "arrowright") return "Right";
  return {};
}

}  // namespace

Result<std::string> gtk_accelerator(std::string_view text) {
  // There is always at least one part, so back() is defined. Empty text gives one empty part and
  // fails with "no key". "Ctrl++" splits into "Ctrl", "" and "", and fails on the empty part, so
  // the plus key has to be written "plus".
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  while (true) {
    std::size_t plus = text.find('+', start);
    tokens.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  unsigned modifiers = 0;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].empty()) return bad(text, "an empty part");
    unsigned bit = modifier_of(lower(tokens[i]));
    if (bit == 0) return bad(text, "unknown modifier \"" + std::string(tokens[i]) + "\"");
    if ((modifiers & bit) != 0) return bad(text, "modifier \"" + std::string(tokens[i]) + "\" given twice");
    modifiers |= bit;
  }
  std::string_view last = tokens.back();
  if (last.empty()) return bad(text, "no key");
  std::string key = key_of(last);
  if (key.empty()) {
    // Tells "Ctrl+Shift", where the modifiers are not followed by a key, apart from a misspelt
    // key.
    if (modifier_of(lower(last)) != 0) return bad(text, "no key after the modifiers");
    return bad(text, "unknown key \"" + std::string(last) + "\"");
  }
  std::string out;
  // The modifiers are written in a fixed order, so "Shift+Ctrl+A" and "Ctrl+Shift+A" both give
  // "<Control><Shift>a".
  if (modifiers & control) out += "<Control>";
  if (modifiers & alt) out += "<Alt>";
  if (modifiers & shift) out += "<Shift>";
  if (modifiers & super) out += "<Super>";
  return out + key;
}

}  // namespace shell::groups
