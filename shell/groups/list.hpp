#pragma once

// The shell's built-in command groups. One list (list.cpp) names every group,
// in the order the shell registers them, with the function that adds its
// commands. A group lives in one pair of files named after it:
// shell/groups/<group>.{hpp,cpp} holds what needs no display (arguments,
// model, answers) and shell/gtk/groups/<group>.cpp the toolkit's half. The
// list is built with the toolkit half, whose functions it names. The README
// holds the command reference.

#include "shell/bridge/registry.hpp"
#include "shell/core/error.hpp"

namespace shell {
class App;
}

namespace shell::groups {

// Creates every built-in group in the list's order, the channel group last.
// Without the application (the bridge alone, as in its tests) the groups
// whose commands act on the toolkit's windows and pages stay empty.
Result<void> register_builtin_groups(bridge::CommandRegistry& registry, App* application = nullptr);

}  // namespace shell::groups
