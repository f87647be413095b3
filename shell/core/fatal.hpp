#pragma once

// Fatal stops. A fatal stop writes one report to standard error (the thread's
// name, the source position and the message) and then unwinds the calling
// thread by throwing `FatalStop`, so every frame releases what it holds. The
// entry point and the context thread's edge catch it; nothing else may.
// GTK and WebKit callbacks must never let it escape (see shell/gtk).

#include <concepts>
#include <exception>
#include <expected>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace shell {

struct SourcePos {
  std::string_view file;
  unsigned line;
  unsigned column;

  // Where the call is written: the file as a path from the project's root
  // (the build maps the root away), its line and column.
  static constexpr SourcePos here(std::source_location at = std::source_location::current()) {
    return {at.file_name(), static_cast<unsigned>(at.line()), static_cast<unsigned>(at.column())};
  }
};

// Thrown by `fatal` after the report has been written; carries nothing the
// catcher needs beyond the fact that the thread stopped.
class FatalStop final : public std::exception {
 public:
  explicit FatalStop(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Writes "thread '<name>' stopped at <file>:<line>:<column>:\n<message>\n" to
// standard error (a missing or closed stream drops it) and throws FatalStop.
[[noreturn]] void fatal(std::string_view message, SourcePos pos);

// Whether the caller runs on the thread the process started on.
bool on_initial_thread();

// The name the report gives the calling thread: the one given to
// `set_current_thread_name`, else "main" on the process's initial thread,
// else the operating system's name for it.
std::string current_thread_name();

// Names the calling thread, for reports and for the operating system (which
// keeps only the first 15 bytes).
void set_current_thread_name(std::string name);

// Debug description of an error value: the text itself for texts, otherwise
// the error's own `describe()`.
template <class E>
std::string describe_error(E const& error) {
  if constexpr (std::convertible_to<E const&, std::string_view>) {
    return std::string(std::string_view(error));
  } else {
    return error.describe();
  }
}

inline constexpr std::string_view unwrap_message = "called `Result::unwrap()` on an `Err` value";

// The value of `result`, or a fatal stop with the unwrap message, ": " and
// the error's description.
template <class T, class E>
T unwrap(std::expected<T, E>&& result, SourcePos pos) {
  if (!result) {
    std::string message(unwrap_message);
    message += ": ";
    message += describe_error(result.error());
    fatal(message, pos);
  }
  return std::move(*result);
}

}  // namespace shell
