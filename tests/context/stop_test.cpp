// Built against a frontend address the URL parser refuses: building the
// context must stop fatally at the context's position, on the calling
// thread, after releasing what it had built.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "context/build_context.hpp"
#include "shell/core/fatal.hpp"

namespace {

TEST(ContextStop, MalformedFrontendAddressStopsTheContextThread) {
  bool stopped = false;
  std::string what;
  testing::internal::CaptureStderr();
  std::thread([&] {
    shell::set_current_thread_name("orv-context");
    try {
      (void)orv::build_context(shell::EmbeddedFileSet{});
    } catch (shell::FatalStop const& stop) {
      stopped = true;
      what = stop.what();
    }
  }).join();
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(what.starts_with("called `Result::unwrap()` on an `Err` value: Url(\"")) << what;
  EXPECT_TRUE(report.starts_with("thread 'orv-context' stopped at src\\lib:14:14:\n"
                                 "called `Result::unwrap()` on an `Err` value: Url(\""))
      << report;
  EXPECT_EQ(report.find('\n'), report.size() - what.size() - 2);
}

TEST(ContextStopDeathTest, RunningOutOfMemoryEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The re-executed child must let the sanitizer's allocator report failure
  // as a null result, as the plain allocator does.
  setenv("ASAN_OPTIONS", "allocator_may_return_null=1", 1);
  std::size_t const huge = SIZE_MAX / 2;
  EXPECT_DEATH(
      {
        void* p = ::operator new(huge);
        ::operator delete(p);
      },
      "memory allocation of " + std::to_string(huge) + " bytes failed");
}

}  // namespace
