#pragma once

// Reading a command's argument object. Every failure is an "InvalidArgs"
// error whose message names the field, the command and what was expected,
// e.g. "invalid args `path` for command `join`: expected a string".
// Shared by the command groups of shell/groups.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge/registry.hpp"
#include "shell/core/error.hpp"

namespace shell::bridge {

// For fields of nested objects, which a call's own readers below cannot
// reach: the message names the call's command.
std::unexpected<Error> invalid_arg(std::string_view command, std::string_view field, std::string_view expected);
// An optional field: absent or null is nullopt; present with another type is an error.
Result<std::optional<std::string>> optional_string_field(nlohmann::json const& args, std::string_view command,
                                                         std::string_view field);
Result<std::optional<bool>> optional_bool_field(nlohmann::json const& args, std::string_view command,
                                                std::string_view field);

// Readers of a call's own arguments, naming the call's command. A required
// field of the given type:
std::unexpected<Error> invalid_arg(CallContext const& call, std::string_view field, std::string_view expected);
Result<std::string> string_field(CallContext const& call, std::string_view field);
Result<std::uint64_t> id_field(CallContext const& call, std::string_view field);
Result<std::vector<std::string>> strings_field(CallContext const& call, std::string_view field);
Result<std::optional<std::string>> optional_string_field(CallContext const& call, std::string_view field);
// The required "event" field, a valid app event name (is_valid_event_name).
Result<std::string> event_name_field(CallContext const& call);

// App event names: non-empty, letters, digits, '-', '/', ':' and '_'.
bool is_valid_event_name(std::string_view name);

}  // namespace shell::bridge
