#pragma once

// The shell's built-in command groups: one list (groups.cpp) names each
// group, in the order the shell registers them, with what fills it. The app
// and channel groups are filled here, as they need only the bridge's own
// state; the others are filled by the toolkit half (shell/gtk) through
// ToolkitGroups, so a group is reached by a checked member, never by a name
// string. The README holds the command reference.

#include <string_view>

#include "shell/bridge/registry.hpp"

namespace shell::bridge {

inline constexpr std::string_view toolkit_version = "0.1.0";

// Fills the groups whose commands act on the toolkit's windows, pages and
// resources; implemented by the toolkit half once the application exists.
class ToolkitGroups {
 public:
  virtual ~ToolkitGroups() = default;
  virtual void fill_path(CommandGroup& group) = 0;
  virtual void fill_event(CommandGroup& group) = 0;
  virtual void fill_window(CommandGroup& group) = 0;
  virtual void fill_webview(CommandGroup& group) = 0;
  virtual void fill_resources(CommandGroup& group) = 0;
  virtual void fill_image(CommandGroup& group) = 0;
  virtual void fill_menu(CommandGroup& group) = 0;
};

// Creates every built-in group in the list's order, the channel group last,
// each filled by its entry. Without a toolkit its groups stay empty: the
// bridge alone (its tests) still sees the shell's groups and order.
Result<void> register_builtin_groups(CommandRegistry& registry, ToolkitGroups* toolkit = nullptr);

// App event names: non-empty, letters, digits, '-', '/', ':' and '_'.
bool is_valid_event_name(std::string_view name);

}  // namespace shell::bridge
