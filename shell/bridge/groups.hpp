#pragma once

// The shell's built-in command groups, created here in the shell's
// order, the internal channel group last. The app and channel groups get
// their commands here, as they need only the bridge's own state; the other
// groups get theirs from the toolkit half (shell/gtk) once the application
// exists. The README holds the command reference.

#include <string_view>

#include "shell/bridge/registry.hpp"

namespace shell::bridge {

inline constexpr std::string_view toolkit_version = "0.1.0";

// Registers every built-in group in the shell's order, the channel group last.
Result<void> register_builtin_groups(CommandRegistry& registry);

// App event names: non-empty, letters, digits, '-', '/', ':' and '_'.
bool is_valid_event_name(std::string_view name);

}  // namespace shell::bridge
