#pragma once

// Steps 9 to 11 of building the context: the permission manifests, the
// command grants and the command authority constructed from them.

#include "shell/acl/authority.hpp"

namespace orv {

// May stop fatally (a window pattern that does not compile).
shell::CommandAuthority build_command_authority();

}  // namespace orv
