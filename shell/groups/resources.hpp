#pragma once

// The resources group: closing a resource of any kind (an image, a menu
// item) that the calling web view holds. Kinds of their own live in their
// groups; the table of resources is the bridge's (shell/bridge/resources.hpp).

#include "shell/bridge/registry.hpp"

namespace shell::groups {

void add_resources_commands(bridge::CommandGroup& group);

}  // namespace shell::groups
