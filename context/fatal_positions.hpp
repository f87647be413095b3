#pragma once

// The source positions that this system's fatal stops name.

#include "shell/core/fatal.hpp"

namespace orv {

// Every failed parse while the context is built, and a context thread that
// cannot be started.
inline constexpr shell::SourcePos context_stop_pos{"src\\lib", 14, 14};

// The shell's run operation came back with an error.
inline constexpr shell::SourcePos run_stop_pos{"src\\lib", 15, 10};

}  // namespace orv
