#pragma once

// The command groups read their arguments with the bridge's readers (see
// shell/bridge/args.hpp), named here in this namespace.

#include "shell/bridge/args.hpp"

namespace shell::groups {

using bridge::event_name_field;
using bridge::id_field;
using bridge::invalid_arg;
using bridge::optional_string_field;
using bridge::string_field;
using bridge::strings_field;

}  // namespace shell::groups
