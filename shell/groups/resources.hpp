#pragma once

// The resources group: close {rid} -> null, for a resource of any kind the
// calling web view holds.

#include "shell/bridge/registry.hpp"

namespace shell::groups {

void add_resources_commands(bridge::CommandGroup& group);

}  // namespace shell::groups
