#include "shell/core/error.hpp"

#include <glib.h>

#include <string_view>

namespace shell {

namespace {

void append_quoted(std::string& text, std::string_view value) {
  text += '"';
  for (char c : value) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  text += '"';
}

}  // namespace

Error Error::with_fields(std::string kind, std::vector<std::string> fields) {
  std::string message;
  for (auto const& field : fields) {
    if (!message.empty()) message += ": ";
    message += field;
  }
  return Error{std::move(kind), std::move(message), std::move(fields)};
}

std::string Error::describe() const {
  std::string text = kind;
  text += '(';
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

Error from_gerror(GError* error) {
  if (error == nullptr) return Error{"Unknown", "unknown error"};
  Error result{g_quark_to_string(error->domain), error->message != nullptr ? error->message : ""};
  g_error_free(error);
  return result;
}

}  // namespace shell
