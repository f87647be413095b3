#pragma once

// The access part of the application context (see build_context.cpp): the
// permission manifests, the command grants and the command authority
// constructed from them. Kept apart because these tables are long and change
// only when a command is granted or withdrawn.

#include "shell/acl/authority.hpp"

namespace orv {

// The eleven permission manifests, built in key order.
shell::ManifestTable build_manifest_table();

// The grants that follow from the umbrella manifest "core": one per command
// whose allow rule a named default set lists, each admitting the
// application's own pages in the window "main". Every grant compiles its own
// window pattern; a failed compile is a fatal stop at orv::context_stop_pos.
shell::ResolvedAccess build_resolved_access(shell::ManifestTable const& manifests);

// Manifests first, grants after, then the authority. May stop fatally (a
// window pattern that does not compile).
shell::CommandAuthority build_command_authority();

}  // namespace orv
