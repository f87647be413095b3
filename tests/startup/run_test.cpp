#include "src/lib.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "context/build_context.hpp"

#include "shell/core/fatal.hpp"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// The process's current address-space size, from /proc.
std::size_t address_space_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// What the entry point does, after capping the address space a few MiB above
// what is mapped now: too little for an 8 MiB stack, enough for the builder.
[[noreturn]] void run_with_no_room_for_the_stack() {
  std::size_t cap = address_space_bytes() + 3 * 1024 * 1024;
  rlimit limit{cap, cap};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  try {
    orv::run();
  } catch (shell::FatalStop const&) {
    std::_Exit(101);
  }
  std::_Exit(0);
}

TEST(Run, RefusedContextThreadIsAFatalStopAtItsPosition) {
  if (sanitized) GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_with_no_room_for_the_stack(), testing::ExitedWithCode(101),
              "^thread 'main' stopped at src\\\\lib:14:14:\n"
              "unable to create thread with 8MiB stack: Os \\{ code: 11, kind: WouldBlock, "
              "message: \"Resource temporarily unavailable\" \\}\n$");
}

// The shell's run operation in a child: on a second thread (named, so the
// report can be matched), or on the main thread without a display.
[[noreturn]] void run_the_shell(bool on_second_thread) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  auto attempt = [] {
    try {
      auto ran = shell::run(shell::Builder::with_defaults(), orv::build_context(orv::empty_asset_set()));
      std::fprintf(stderr, "returned %s\n", ran ? "success" : ran.error().describe().c_str());
      std::_Exit(0);
    } catch (shell::FatalStop const&) {
      std::_Exit(101);
    }
  };
  if (on_second_thread) {
    std::thread([&] {
      shell::set_current_thread_name("second");
      attempt();
    }).join();
  } else {
    attempt();
  }
  std::_Exit(2);
}

TEST(Run, EventLoopOnlyOnTheThreadTheProcessStartedOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_the_shell(true), testing::ExitedWithCode(101),
              "^thread 'second' stopped at shell/gtk/app.cpp:[0-9]+:[0-9]+:\n"
              "the event loop must be created on the main thread \\(the one the process started on\\)\n$");
  // The main thread passes that check and gets as far as the display.
  EXPECT_EXIT(run_the_shell(false), testing::ExitedWithCode(0), "^returned Runtime\\(\"no display");
}

}  // namespace
