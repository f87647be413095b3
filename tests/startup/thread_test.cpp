/*
 * Exercises orv::spawn, which starts work on a thread with its own name and stack size and returns
 * either a handle or an error code. Joining the handle yields either a join error or the work's
 * outcome, and that outcome is itself empty when the work stopped. The tests check the running
 * thread's stack and names, that captured state is released, and three abnormal endings: a fatal
 * stop, any other exception, and the thread exiting before it returns.
 */
#include "src/thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "shell/core/fatal.hpp"

namespace {

constexpr std::size_t eight_mib = 8'388'608;
// The position handed to shell::unwrap; the report prints it as file:line:column.
constexpr shell::SourcePos stop_pos{"src\\lib", 14, 14};

orv::ThreadSettings context_settings(std::size_t stack = eight_mib) {
  return {"create generated context", stack};
}

struct Observed {
  std::size_t stack_size = 0;
  std::string os_name;
  std::string report_name;
};

Observed observe_current_thread() {
  Observed seen;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &seen.stack_size);
    pthread_attr_destroy(&attr);
  }
  // pthread_getname_np rejects buffers under 16 bytes, so 32 is ample; the zero fill leaves an
  // empty name if the call fails.
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  seen.os_name = name;
  seen.report_name = shell::current_thread_name();
  return seen;
}

// The stack must not follow the process's default for new threads, which
// ulimit -s and pthread_setattr_default_np both change.
TEST(ContextThread, StackAndNameAreItsOwnWhateverTheDefault) {
  // The process-wide default is saved here and restored after the loop so later tests see the
  // original.
  pthread_attr_t saved;
  ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
  // One default far below eight MiB and one far above, so a thread that merely inherited the
  // default fails in both rounds.
  for (std::size_t default_stack : {std::size_t{64} * 1024, std::size_t{32} * 1024 * 1024}) {
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, default_stack);
    ASSERT_EQ(pthread_setattr_default_np(&small), 0);
    pthread_attr_destroy(&small);

    auto handle = orv::spawn(context_settings(), [] { return observe_current_thread(); });
    ASSERT_TRUE(handle.has_value());
    auto outcome = std::move(*handle).join();
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ((*outcome)->stack_size, eight_mib) << "default " << default_stack;
    // The OS keeps at most 15 characters of a thread name, so "create generated context" becomes
    // "create generate", while the report name stays whole.
    EXPECT_EQ((*outcome)->os_name, "create generate");
    EXPECT_EQ((*outcome)->report_name, "create generated context");
  }
  pthread_setattr_default_np(&saved);
  pthread_attr_destroy(&saved);
}

TEST(ContextThread, MovesTheWorkInAndTheValueOut) {
  auto input = std::make_unique<int>(41);
  auto handle = orv::spawn(context_settings(), [in = std::move(input)]() mutable {
    return std::make_unique<int>(*in + 1);
  });
  ASSERT_TRUE(handle.has_value());
  auto outcome = std::move(*handle).join();
  ASSERT_TRUE(outcome.has_value() && outcome->has_value());
  // Three dereferences: the join result, the work's outcome, then the unique_ptr the work
  // returned.
  EXPECT_EQ(***outcome, 42);
}

TEST(ContextThread, FatalStopEndsAtTheThreadsEdge) {
  auto witness = std::make_shared<int>(0);
  testing::internal::CaptureStderr();
  auto handle = orv::spawn(context_settings(), [held = witness]() -> int {
    std::expected<int, std::string> bad = std::unexpected(std::string("relative URL without a base"));
    return shell::unwrap(std::move(bad), stop_pos);
  });
  ASSERT_TRUE(handle.has_value());
  auto outcome = std::move(*handle).join();
  std::string report = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(outcome->has_value());
  EXPECT_EQ(report,
            "thread 'create generated context' stopped at src\\lib:14:14:\n"
            "called `Result::unwrap()` on an `Err` value: relative URL without a base\n");
  // Only the test's own copy remaining shows that the lambda and its capture were destroyed by the
  // time join returned.
  EXPECT_EQ(witness.use_count(), 1) << "the work's captures outlived the join";
}

TEST(ContextThread, OtherExceptionsAreReportedNotFatalToTheProcess) {
  testing::internal::CaptureStderr();
  auto handle = orv::spawn(context_settings(), []() -> int { throw std::runtime_error("boom"); });
  ASSERT_TRUE(handle.has_value());
  auto outcome = std::move(*handle).join();
  std::string report = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(outcome->has_value());
  // An ordinary exception is caught at the thread's edge and reported in the same format, with its
  // message on its own line.
  EXPECT_NE(report.find("thread 'create generated context' stopped at"), std::string::npos) << report;
  EXPECT_NE(report.find("\nboom\n"), std::string::npos) << report;
}

TEST(ContextThread, RefusedStartReleasesTheWorkUnrun) {
  auto witness = std::make_shared<int>(0);
  bool ran = false;
  // No system maps a stack this large.
  std::size_t huge = std::numeric_limits<std::size_t>::max() / 2 & ~std::size_t{0xfff};
  auto handle = orv::spawn(context_settings(huge), [held = witness, &ran] {
    ran = true;
    return 0;
  });
  ASSERT_FALSE(handle.has_value());
  EXPECT_NE(handle.error(), 0);
  EXPECT_FALSE(ran);
  // The refused start destroyed the work without running it, releasing the captured copy.
  EXPECT_EQ(witness.use_count(), 1);
}

TEST(ContextThread, EndedFromInsideWithoutResultIsAJoinError) {
  // pthread_exit ends the thread without returning, so join reports its own error instead of an
  // outcome.
  auto handle = orv::spawn(context_settings(), []() -> int { pthread_exit(nullptr); });
  ASSERT_TRUE(handle.has_value());
  auto outcome = std::move(*handle).join();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().description, "the thread was ended before it delivered its result");
}

}  // namespace
