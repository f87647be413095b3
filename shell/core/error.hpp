#pragma once

// The shell's one error value: a kind and details. Inside the shell errors
// travel as values (`Result<T>`, i.e. `std::expected<T, shell::Error>`);
// `from_gerror` adapts GLib's GError and ORV_TRY passes a step's error on.

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using GError = struct _GError;

namespace shell {

// What went wrong, for code that branches on it; its name starts the debug
// description.
enum class ErrorKind {
  access,
  accelerator,
  channel,
  image,
  invalid_args,
  io,
  json,
  listener,
  menu,
  message,
  origin,
  path,
  plugin_initialization,
  resource,
  runtime,
  semver,
  url,
  webview,
  window,
  unknown,
};

// "Io", "InvalidArgs", "PluginInitialization", ...
std::string_view kind_name(ErrorKind kind);

struct Error {
  ErrorKind kind = ErrorKind::unknown;
  std::string message;  // human-readable details
  // Details that are several values (a group's name and a failure's text):
  // when present, the debug description shows these, each quoted once,
  // instead of the message.
  std::vector<std::string> fields = {};

  // An error whose details are `fields`; its message joins them with ": ".
  static Error with_fields(ErrorKind kind, std::vector<std::string> fields);

  // Debug description: the kind's name followed by the details in
  // parentheses, e.g. Io("No such file or directory"),
  // PluginInitialization("path", "registered twice").
  std::string describe() const;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return std::unexpected(Error{kind, std::move(message)});
}

// Appends `value` in double quotes, with '"' and '\\' escaped: how a
// description quotes a detail.
void append_quoted(std::string& text, std::string_view value);

// Takes ownership of `error` (frees it) and turns it into an Error of the
// given kind carrying GLib's message. A null error says "unknown error".
Error from_gerror(ErrorKind kind, GError* error);

}  // namespace shell

// Runs one step that gives a Result and returns its error from the enclosing
// function (whose error type it must convert to); otherwise declares
// `declaration` from the step's value, so a chain of steps reads as one:
//   ORV_TRY(auto id, id_field(call, "id"));
//   ORV_TRY(auto const& node, find_node(state, id));
#define ORV_TRY(declaration, ...)                                                                 \
  auto ORV_TRY_NAME(__LINE__) = (__VA_ARGS__);                                                    \
  if (!ORV_TRY_NAME(__LINE__)) return std::unexpected(std::move(ORV_TRY_NAME(__LINE__)).error()); \
  declaration = *std::move(ORV_TRY_NAME(__LINE__))

// The same for a step whose value is not needed (a Result<void>, say).
#define ORV_TRY_STEP(...)                                                                          \
  do {                                                                                             \
    if (auto orv_step_ = (__VA_ARGS__); !orv_step_) return std::unexpected(std::move(orv_step_).error()); \
  } while (false)

#define ORV_TRY_NAME(line) ORV_TRY_JOIN(orv_try_, line)
#define ORV_TRY_JOIN(a, b) ORV_TRY_JOIN2(a, b)
#define ORV_TRY_JOIN2(a, b) a##b
