#pragma once

// The internal channel group: a web view fetches, once, the data the shell
// opened a channel for. Its key is exempt from the access check, so the
// bridge names the group.

#include "shell/bridge/registry.hpp"

namespace shell::groups {

void add_channel_commands(bridge::CommandGroup& group);

}  // namespace shell::groups
