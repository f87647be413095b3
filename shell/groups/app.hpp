#pragma once

// The app group: the application's identity and its app-level listeners.
//   name / version / identifier -> text; bundle_type -> text or null
//   toolkit_version -> text; supports_multiple_windows -> true
//   register_listener {event} -> listener id
//   remove_listener {event, id} -> null

#include <string_view>

#include "shell/bridge/registry.hpp"

namespace shell::groups {

inline constexpr std::string_view toolkit_version = "0.1.0";

void add_app_commands(bridge::CommandGroup& group);

}  // namespace shell::groups
