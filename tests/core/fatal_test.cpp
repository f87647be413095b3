#include "shell/core/fatal.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <string>

#include "shell/core/error.hpp"

namespace {

constexpr shell::SourcePos pos{"src\\lib", 14, 14};

TEST(Fatal, UnwrapPassesValuesThrough) {
  std::expected<int, std::string> ok = 7;
  EXPECT_EQ(shell::unwrap(std::move(ok), pos), 7);
}

TEST(Fatal, UnwrapReportsAndUnwinds) {
  std::expected<int, shell::Error> bad = std::unexpected(shell::Error{"Url", "bad \"host\""});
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

}  // namespace
