#pragma once

// What every fuzz target shares: a check that stops the run with a report
// libFuzzer records as a finding, and the splitting of an input into fields.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include <glib.h>

namespace orv::fuzz {

[[noreturn]] inline void violated(char const* what, char const* file, int line) {
  std::fprintf(stderr, "fuzz property violated at %s:%d: %s\n", file, line, what);
  std::fflush(stderr);
  __builtin_trap();
}

inline std::string_view as_text(std::uint8_t const* data, std::size_t size) {
  return {reinterpret_cast<char const*>(data), size};
}

// Takes the text up to the next newline off the front of `rest` (all of it
// when there is none). Lets seed files be written as plain lines.
inline std::string_view next_line(std::string_view& rest) {
  std::size_t nl = rest.find('\n');
  std::string_view line = rest.substr(0, nl);
  rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
  return line;
}

// GLib reports misuse (a NULL where a value belongs, text that is not
// UTF-8 handed to a string constructor, an address it cannot write back) as
// criticals and carries on: make them findings, through the same trap as a
// failed check so the fuzzer keeps the input.
inline void on_glib_message(char const* domain, GLogLevelFlags level, char const* message, gpointer) {
  if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) == 0) return;
  std::fprintf(stderr, "%s: %s\n", domain != nullptr ? domain : "GLib", message);
  violated("GLib warning or critical", __FILE__, __LINE__);
}

inline void make_glib_warnings_fatal() { g_log_set_default_handler(on_glib_message, nullptr); }

}  // namespace orv::fuzz

#define ORV_FUZZ_CHECK(cond) \
  ((cond) ? static_cast<void>(0) : ::orv::fuzz::violated(#cond, __FILE__, __LINE__))
