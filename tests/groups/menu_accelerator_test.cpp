/*
 * Checks gtk_accelerator, which turns a page's accelerator text into GTK's accelerator string or
 * refuses it. A refusal's message names the text and what was wrong with it.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "shell/groups/menu_accelerator.hpp"

namespace shell::groups {
namespace {

// A page's text and what comes of it: GTK's text when it is accepted, the
// error's message when it is refused.
struct Case {
  char const* text;
  char const* expected;
};

// Asserts acceptance first, so a case on the wrong side stops the loop with its text and outcome
// printed. It then compares the GTK string or the message.
void expect_cases(std::span<Case const> cases, bool accepted) {
  for (auto const& c : cases) {
    auto got = gtk_accelerator(c.text);
    ASSERT_EQ(got.has_value(), accepted) << c.text << ": " << (got ? *got : got.error().message);
    EXPECT_EQ(got ? *got : got.error().message, c.expected) << c.text;
  }
}

TEST(Accelerator, AcceptedForms) {
  // Modifier aliases collapse: CmdOrCtrl, CommandOrControl and Ctrl become Control, and Option
  // becomes Alt. Modifiers are written Control, Alt, Shift, Super in that order. Letters become
  // lowercase, and named keys take GTK's names, such as PageDown to Page_Down and - to minus.
  Case const cases[] = {
      {"CmdOrCtrl+Shift+Q", "<Control><Shift>q"},
      {"shift+cmdorctrl+q", "<Control><Shift>q"},  // any order and case, written in a fixed order
      {"CommandOrControl+N", "<Control>n"},
      {"Alt+F4", "<Alt>F4"},
      {"Super+Alt+Shift+Ctrl+Delete", "<Control><Alt><Shift><Super>Delete"},
      {"Option+PageDown", "<Alt>Page_Down"},
      {"F24", "F24"},
      {"Ctrl+1", "<Control>1"},
      {"Ctrl+Plus", "<Control>plus"},
      {"Ctrl+-", "<Control>minus"},
      {"Ctrl+,", "<Control>comma"},
      {"Shift+ArrowLeft", "<Shift>Left"},
      {"Ctrl+Numpad7", "<Control>KP_7"},
      {"Esc", "Escape"},
  };
  expect_cases(cases, true);
}

TEST(Accelerator, RefusedForms) {
  // The text splits on +, so a trailing + leaves no key, while ++ leaves an empty part. Every part
  // before the last must be a modifier, and two aliases of one modifier count as a repeat. Only F1
  // to F24 without a leading zero are function keys, and a key outside ASCII is unknown.
  Case const cases[] = {
      {"", "invalid accelerator \"\": no key"},
      {"Ctrl+", "invalid accelerator \"Ctrl+\": no key"},
      {"Ctrl", "invalid accelerator \"Ctrl\": no key after the modifiers"},
      {"Ctrl+Shift", "invalid accelerator \"Ctrl+Shift\": no key after the modifiers"},
      {"Ctrl+Ctrl+Q", "invalid accelerator \"Ctrl+Ctrl+Q\": modifier \"Ctrl\" given twice"},
      {"CmdOrCtrl+Control+Q", "invalid accelerator \"CmdOrCtrl+Control+Q\": modifier \"Control\" given twice"},
      {"Hyper+Q", "invalid accelerator \"Hyper+Q\": unknown modifier \"Hyper\""},
      {"Q+Ctrl", "invalid accelerator \"Q+Ctrl\": unknown modifier \"Q\""},
      {"Ctrl+QQ", "invalid accelerator \"Ctrl+QQ\": unknown key \"QQ\""},
      {"F0", "invalid accelerator \"F0\": unknown key \"F0\""},
      {"F25", "invalid accelerator \"F25\": unknown key \"F25\""},
      {"F01", "invalid accelerator \"F01\": unknown key \"F01\""},
      {"Ctrl++", "invalid accelerator \"Ctrl++\": an empty part"},
      {"Ctrl+\xc3\xa9", "invalid accelerator \"Ctrl+\xc3\xa9\": unknown key \"\xc3\xa9\""},
  };
  expect_cases(cases, false);
}

}  // namespace
}  // namespace shell::groups
