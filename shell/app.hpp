#pragma once

// The shell's application builder and run operation. The platform half (GTK 3
// and WebKitGTK) lives behind the private implementation in shell/gtk.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/application_context.hpp"
#include "shell/core/error.hpp"

namespace shell {

// The running application, as the start-up hook sees it.
class App;

// The start-up hook: called once, on the main thread, when the event loop is
// ready, after every window marked for creation exists. An error text makes
// the shell stop with "Failed to setup app: error encountered during setup
// hook: " and the text.
using SetupHook = std::function<std::expected<void, std::string>(App&)>;

class Builder {
 public:
  // The builder with the shell's defaults: no menu, no commands of the
  // application's own, a hook that does nothing. Draws the per-run key of the
  // script bridge (16 bytes from the OS CSPRNG, held in memory only).
  static Builder with_defaults();

  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;
  ~Builder();

  // Replaces the start-up hook, releasing the one held before.
  void set_setup_hook(SetupHook hook);

 private:
  friend Result<void> run(Builder builder, ApplicationContext context);
  struct Impl;
  explicit Builder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The fatal stop of run() called on a thread other than the one the process
// started on.
inline constexpr std::string_view event_loop_off_main_thread =
    "the event loop must be created on the main thread (the one the process started on)";

// Builds the application from the builder and the context and runs the event
// loop on the calling (main) thread; on any other thread it stops fatally
// with event_loop_off_main_thread before touching GTK. Success when the loop ended normally
// (the last window closed); an Error when the application could not be built
// (no display, a command group failed to initialise); its describe() is the
// debug description. A fatal stop inside the loop (a window that cannot be
// created, a failing hook) is rethrown here as shell::FatalStop after the
// loop has ended.
Result<void> run(Builder builder, ApplicationContext context);

}  // namespace shell
