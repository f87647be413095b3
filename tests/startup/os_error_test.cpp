/*
 * Checks that orv::describe_os_error renders an errno value as a debug-style record of its number,
 * a kind category and the quoted system message. EPERM and EACCES share the PermissionDenied kind.
 * Any unrecognized code, positive or negative, falls back to Uncategorized with an "Unknown error
 * N" message.
 */
#include "src/os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(OsError, DebugDescriptionNamesCodeKindAndQuotedMessage) {
  struct Case {
    int code;
    char const* expected;
  };
  Case const cases[] = {
      {EAGAIN, R"(Os { code: 11, kind: WouldBlock, message: "Resource temporarily unavailable" })"},
      {ENOMEM, R"(Os { code: 12, kind: OutOfMemory, message: "Cannot allocate memory" })"},
      {EINVAL, R"(Os { code: 22, kind: InvalidInput, message: "Invalid argument" })"},
      {EPERM, R"(Os { code: 1, kind: PermissionDenied, message: "Operation not permitted" })"},
      {EACCES, R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
      {ENOENT, R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
      {EPIPE, R"(Os { code: 32, kind: BrokenPipe, message: "Broken pipe" })"},
      {9999, R"(Os { code: 9999, kind: Uncategorized, message: "Unknown error 9999" })"},
      {-3, R"(Os { code: -3, kind: Uncategorized, message: "Unknown error -3" })"},
  };
  for (auto const& c : cases) {
    // Streaming the code names the failing case in the failure output.
    EXPECT_EQ(orv::describe_os_error(c.code), c.expected) << c.code;
  }
}

}  // namespace
