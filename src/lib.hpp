#pragma once

// Start-up: builds the application context on a thread of its own and hands
// it, with the shell's application builder, to the shell's run operation.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "shell/app.hpp"

namespace orv {

// The context thread. Its stack is given explicitly so that no environment
// setting (ulimit -s, a changed default attribute) can shrink it.
inline constexpr std::string_view context_thread_name = "create generated context";
inline constexpr std::size_t context_thread_stack_size = 8'388'608;

inline constexpr std::string_view thread_start_failed = "unable to create thread with 8MiB stack";
inline constexpr std::string_view context_failed_line = "the generated context failed during its creation\n";
inline constexpr std::string_view run_failed = "error while running application";

// The start-up hook: ignores the application and reports success.
std::expected<void, std::string> setup_hook(shell::App& app);

// The contents of the context's asset provider: this system embeds no
// frontend files.
shell::EmbeddedFileSet empty_asset_set();

// What the process start-up does before `run`: a closed standard descriptor
// is reopened on /dev/null, so that no file the process opens later takes its
// number and receives reports meant for standard error; and a broken pipe on
// standard error becomes a write error instead of a deadly SIGPIPE, so that a
// failing start-up still ends with status 101.
void prepare_standard_streams();

// Returns only when the shell's event loop ended normally. A failed context
// thread ends the process with status 101 at once; the other failures are
// fatal stops (shell::FatalStop), which the entry point turns into 101.
void run();

}  // namespace orv
