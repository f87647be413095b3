/*
 * Writes text to file descriptor 2 directly, looping over partial writes; log_line adds a newline
 * and discards any error.
 */
#include "shell/core/standard_error.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace shell {

std::expected<void, int> write_stderr(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    // A write that returns zero would make the loop spin forever, so it is reported as EIO.
    if (n == 0) return std::unexpected(EIO);
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void log_line(std::string_view line) {
  std::string text(line);
  text += '\n';
  (void)write_stderr(text);
}

}  // namespace shell
