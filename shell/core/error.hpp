#pragma once

// The shell's error value: a kind name and details. Inside the shell errors
// travel as values (`std::expected<T, shell::Error>`); `from_gerror` adapts
// GLib's GError.

#include <expected>
#include <string>
#include <utility>
#include <vector>

using GError = struct _GError;

namespace shell {

struct Error {
  std::string kind;     // e.g. "Io", "Json", "Setup"
  std::string message;  // human-readable details
  // Details that are several values (a group's name and a failure's text):
  // when present, the debug description shows these, each quoted once,
  // instead of the message.
  std::vector<std::string> fields = {};

  // An error whose details are `fields`; its message joins them with ": ".
  static Error with_fields(std::string kind, std::vector<std::string> fields);

  // Debug description: the kind followed by the details in parentheses,
  // e.g. Io("No such file or directory"), PluginInitialization("path",
  // "registered twice").
  std::string describe() const;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string kind, std::string message) {
  return std::unexpected(Error{std::move(kind), std::move(message)});
}

// Takes ownership of `error` (frees it) and turns it into an Error whose kind
// is the GError domain's name. A null error gives kind "Unknown".
Error from_gerror(GError* error);

}  // namespace shell
