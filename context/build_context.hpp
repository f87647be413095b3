#pragma once

// Builds the application's context from the constant data compiled into the
// program. A parse that fails (the frontend address, the version, a window
// pattern) stops the calling thread fatally at orv::context_stop_pos; what
// was built so far is released on the way out.

#include "shell/application_context.hpp"
#include "shell/core/assets.hpp"

namespace orv {

shell::ApplicationContext build_context(shell::EmbeddedFileSet const& assets);

}  // namespace orv
