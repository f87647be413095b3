#pragma once

// The one way the shell writes to standard error: fatal reports, the
// bridge's log and the toolkit half's notices all come through here, so they
// share one failure rule. Writes are unbuffered (like stdio's stderr), so
// what is written is out before a stop or an abort.

#include <expected>
#include <string_view>

namespace shell {

// Writes all of `text`, retrying interrupted writes. Otherwise the errno of
// the write that failed (EIO for one that wrote nothing): the caller decides
// whether a lost write matters.
std::expected<void, int> write_stderr(std::string_view text);

// Writes `line` and a newline. A missing or closed stream loses the line: a
// notice is never worth stopping for.
void log_line(std::string_view line);

}  // namespace shell
