#pragma once

// The app group: the application's identity and its app-level listeners.
// Nothing here needs the toolkit. The README lists the commands.

#include <string_view>

#include "shell/bridge/registry.hpp"

namespace shell::groups {

inline constexpr std::string_view toolkit_version = "0.1.0";

void add_app_commands(bridge::CommandGroup& group);

}  // namespace shell::groups
