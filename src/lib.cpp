#include "src/lib.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <utility>

#include "context/build_context.hpp"
#include "context/fatal_positions.hpp"
#include "shell/core/fatal.hpp"
#include "shell/core/standard_error.hpp"
#include "src/os_error.hpp"
#include "src/thread.hpp"

namespace orv {
namespace {

// Writes the whole line unbuffered. A process without a standard error
// stream drops it; any other failure (a closed pipe) is a fatal stop.
void write_line_to_stderr(std::string_view line) {
  auto written = shell::write_stderr(line);
  if (!written && written.error() != EBADF) {
    shell::fatal("failed printing to stderr: " + describe_os_error(written.error()), shell::SourcePos::here());
  }
}

}  // namespace

void prepare_standard_streams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int opened = ::open("/dev/null", O_RDWR);
      if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
      }
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
}

std::expected<void, std::string> setup_hook(shell::App& /*app*/) { return {}; }

shell::EmbeddedFileSet empty_asset_set() {
  return shell::EmbeddedFileSet{
      .stored_files = {.displacements = {}, .entries = {}, .hash_key = shell::default_asset_hash_key},
      .shared_hashes = {},
      .page_hashes = {.displacements = {}, .entries = {}, .hash_key = shell::default_asset_hash_key},
  };
}

void run() {
  // The builder draws the bridge's per-run key; that happens before the
  // context thread exists.
  auto builder = shell::Builder::with_defaults();
  builder.set_setup_hook(setup_hook);

  ThreadSettings settings{std::string(context_thread_name), context_thread_stack_size};
  auto assets = empty_asset_set();
  // The set is moved into the work; run keeps nothing of it.
  auto started = spawn(std::move(settings), [assets = std::move(assets)] { return build_context(assets); });
  if (!started) {
    shell::fatal(std::string(thread_start_failed) + ": " + describe_os_error(started.error()),
                 context_stop_pos);
  }

  auto outcome = std::move(*started).join();
  if (!outcome) shell::fatal(outcome.error().description, shell::SourcePos::here());
  if (!outcome->has_value()) {
    // The context thread has written its own report. Nothing is released:
    // the process ends here.
    write_line_to_stderr(context_failed_line);
    ::_exit(101);
  }

  auto ran = shell::run(std::move(builder), std::move(**outcome));
  if (!ran) shell::fatal(std::string(run_failed) + ": " + ran.error().describe(), run_stop_pos);
}

}  // namespace orv
