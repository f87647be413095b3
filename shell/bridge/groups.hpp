#pragma once

// The shell's built-in command groups. Only the app group and the internal
// channel group have commands so far; the others are registered empty, so a
// granted call of theirs is answered "Command <name> not found".
//
// app group:
//   name, version, identifier  -> text
//   bundle_type                -> installer kind name, or null
//   toolkit_version            -> the shell's own version text
//   supports_multiple_windows  -> true
//   register_listener {event}     -> listener id (number), for the calling web view
//   remove_listener {event, id}   -> null; an id that is unknown, of another event
//                                    or of another web view is an error
// internal channel group:
//   fetch {id} -> the channel's payload, once, for the web view it belongs to

#include <string_view>

#include "shell/bridge/registry.hpp"

namespace shell::bridge {

inline constexpr std::string_view toolkit_version = "0.1.0";

// Registers every built-in group in the shell's order, the channel group last.
Result<void> register_builtin_groups(CommandRegistry& registry);

// App event names: non-empty, letters, digits, '-', '/', ':' and '_'.
bool is_valid_event_name(std::string_view name);

}  // namespace shell::bridge
