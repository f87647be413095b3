#pragma once

// Menu accelerators as pages write them ("CmdOrCtrl+Shift+Q") turned into
// GTK's accelerator text ("<Control><Shift>q"). Modifiers, in any order and
// case: CmdOrCtrl / CommandOrControl / CmdOrControl / CommandOrCtrl / Ctrl /
// Control (Control), Alt / Option (Alt), Shift, Super / Cmd / Command / Meta
// (Super); each at most once. Then exactly one key: a letter, a digit,
// F1-F24, a named key (Space, Enter or Return, Tab, Escape or Esc,
// Backspace, Delete or Del, Insert, Home, End, PageUp,
// PageDown, Up, Down, Left, Right and their Arrow- forms, Plus, Minus,
// PrintScreen, Numpad0-Numpad9) or one of the punctuation keys
// , . / ; ' [ ] \ ` - =. Written out in the fixed order Control, Alt, Shift,
// Super.

#include <string>
#include <string_view>

#include "shell/core/error.hpp"

namespace shell::groups {

Result<std::string> gtk_accelerator(std::string_view text);

}  // namespace shell::groups
