/*
 * Builds the text of errors: kind names, quoted details, messages joined from fields, and
 * conversion of GError values.
 */
#include "shell/core/error.hpp"

#include <glib.h>

#include <string_view>

namespace shell {

void append_quoted(std::string& text, std::string_view value) {
  text += '"';
  for (char c : value) {
    // Only quotes and backslashes are escaped: a"b\c becomes "a\"b\\c", while newlines pass
    // through unchanged.
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  text += '"';
}

std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::access: return "Access";
    case ErrorKind::accelerator: return "Accelerator";
    case ErrorKind::channel: return "Channel";
    case ErrorKind::image: return "Image";
    case ErrorKind::invalid_args: return "InvalidArgs";
    case ErrorKind::io: return "Io";
    case ErrorKind::json: return "Json";
    case ErrorKind::listener: return "Listener";
    case ErrorKind::menu: return "Menu";
    case ErrorKind::message: return "Message";
    case ErrorKind::origin: return "Origin";
    case ErrorKind::path: return "Path";
    case ErrorKind::plugin_initialization: return "PluginInitialization";
    case ErrorKind::resource: return "Resource";
    case ErrorKind::runtime: return "Runtime";
    case ErrorKind::semver: return "SemVer";
    case ErrorKind::url: return "Url";
    case ErrorKind::webview: return "Webview";
    case ErrorKind::window: return "Window";
    // The unknown kind breaks out to the shared return, which also answers any value outside the
    // enumeration.
    case ErrorKind::unknown: break;
  }
  return "Unknown";
}

Error Error::with_fields(ErrorKind kind, std::vector<std::string> fields) {
  std::string message;
  for (auto const& field : fields) {
    // Separators go only between fields: {"path", "registered twice"} gives "path: registered
    // twice", and no fields give an empty message.
    if (!message.empty()) message += ": ";
    message += field;
  }
  return Error{kind, std::move(message), std::move(fields)};
}

std::string Error::describe() const {
  std::string text(kind_name(kind));
  text += '(';
  // Without fields, the message alone is quoted, even when it is empty: Io("").
  if (fields.empty()) {
    append_quoted(text, message);
  } else {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) text += ", ";
      append_quoted(text, fields[i]);
    }
  }
  text += ')';
  return text;
}

Error from_gerror(ErrorKind kind, GError* error) {
  if (error == nullptr) return Error{kind, "unknown error"};
  // The message is copied into the string before g_error_free, so the Error never points into
  // freed memory; a null message becomes empty.
  Error result{kind, error->message != nullptr ? error->message : ""};
  g_error_free(error);
  return result;
}

}  // namespace shell
