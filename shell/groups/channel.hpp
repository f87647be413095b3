#pragma once

// The internal channel group: a web view fetches, once, the data the shell
// opened a channel for (fetch {id} -> the payload). Its key is exempt from
// the access check; the bridge names it.

#include "shell/bridge/registry.hpp"

namespace shell::groups {

void add_channel_commands(bridge::CommandGroup& group);

}  // namespace shell::groups
