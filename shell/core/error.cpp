#include "shell/core/error.hpp"

#include <glib.h>

namespace shell {

std::string Error::describe() const {
  std::string text = kind;
  text += "(\"";
  for (char c : message) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  text += "\")";
  return text;
}

Error from_gerror(GError* error) {
  if (error == nullptr) return Error{"Unknown", "unknown error"};
  Error result{g_quark_to_string(error->domain), error->message != nullptr ? error->message : ""};
  g_error_free(error);
  return result;
}

}  // namespace shell
