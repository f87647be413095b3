/*
 * Checks that unwrap hands back the value of a successful std::expected, with an error type of
 * plain std::string in the first test. On an error, unwrap writes a two-line report to standard
 * error and throws FatalStop, whose what() is the report's second line. Error::describe prints the
 * kind's name with each detail field quoted once, escaping inner quotes and backslashes.
 */
#include "shell/core/fatal.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>

#include "shell/core/error.hpp"

namespace {

// The path holds a backslash, and the expected report prints it as a single character, so the
// position is written as given and not escaped.
constexpr shell::SourcePos pos{"src\\lib", 14, 14};

TEST(Fatal, UnwrapPassesValuesThrough) {
  std::expected<int, std::string> ok = 7;
  EXPECT_EQ(shell::unwrap(std::move(ok), pos), 7);
}

TEST(Fatal, UnwrapReportsAndUnwinds) {
  std::expected<int, shell::Error> bad = std::unexpected(shell::Error{shell::ErrorKind::url, "bad \"host\""});
  // Stderr is captured before the call, because the report is written ahead of the throw and must
  // be compared after the catch.
  testing::internal::CaptureStderr();
  try {
    (void)shell::unwrap(std::move(bad), pos);
    FAIL() << "unwrap returned";
  } catch (shell::FatalStop const& stop) {
    EXPECT_STREQ(stop.what(), "called `Result::unwrap()` on an `Err` value: Url(\"bad \\\"host\\\"\")");
  }
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(report,
            "thread 'main' stopped at src\\lib:14:14:\n"
            "called `Result::unwrap()` on an `Err` value: Url(\"bad \\\"host\\\"\")\n");
}

// The debug description quotes each value of the details exactly once.
TEST(ErrorDescription, QuotesEachValueOnce) {
  struct Case {
    shell::Error error;
    std::string_view description;
  };
  Case const cases[] = {
      {{shell::ErrorKind::io, "No such file or directory"}, R"(Io("No such file or directory"))"},
      {{shell::ErrorKind::url, R"(bad "host" \ here)"}, R"(Url("bad \"host\" \\ here"))"},
      {{shell::ErrorKind::runtime, ""}, R"(Runtime(""))"},
      {shell::Error::with_fields(shell::ErrorKind::plugin_initialization, {"path", "registered twice"}),
       R"(PluginInitialization("path", "registered twice"))"},
      {shell::Error::with_fields(shell::ErrorKind::plugin_initialization, {"a\"b", "c\\d"}),
       R"(PluginInitialization("a\"b", "c\\d"))"},
      {shell::Error::with_fields(shell::ErrorKind::window, {"one"}), R"(Window("one"))"},
  };
  for (auto const& c : cases) EXPECT_EQ(c.error.describe(), c.description);
  // with_fields joins the fields with ": " for the message, while describe lists each field as its
  // own quoted argument.
  EXPECT_EQ(shell::Error::with_fields(shell::ErrorKind::plugin_initialization, {"path", "registered twice"}).message,
            "path: registered twice");
}

}  // namespace
