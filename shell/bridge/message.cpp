/*
 * Converts bridge calls and replies between GVariant tuples and plain structs, and checks a call's
 * argument text before parsing it. decode_invoke and decode_reply check the tuple's type before
 * reading any child. parse_args runs the size check, then the nesting scan, then the parser,
 * cheapest first.
 */
#include "shell/bridge/message.hpp"

#include <glib.h>

#include <iterator>

#include "shell/core/glib_ptr.hpp"

namespace shell::bridge {

Reply Reply::ok(nlohmann::json const& value) {
  // Compact JSON. The replace handler writes invalid UTF-8 in strings as U+FFFD instead of
  // throwing, so building a reply never fails.
  return Reply{true, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

Reply Reply::error(std::string_view text) {
  // The text becomes a JSON string value, so the page's rejection value is that string, quoted and
  // escaped.
  return Reply{false, nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

Result<InvokeMessage> decode_invoke(GVariant* parameters) {
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(invoke_signature))) {
    std::string got = parameters == nullptr ? "nothing" : g_variant_get_type_string(parameters);
    return fail(ErrorKind::message, std::string("invalid message: expected ") + invoke_signature + ", got " + got);
  }
  InvokeMessage out;
  // The pointers are in the tuple's order, so child i lands in its own field.
  std::string* fields[] = {&out.run_key, &out.command, &out.args_json, &out.frame_address, &out.top_address};
  for (gsize i = 0; i < std::size(fields); ++i) {
    GVariantPtr child(g_variant_get_child_value(parameters, i));
    gsize length = 0;
    char const* text = g_variant_get_string(child.get(), &length);
    fields[i]->assign(text, length);
  }
  return out;
}

GVariant* encode_invoke(InvokeMessage const& m) {
  return g_variant_new(invoke_signature, m.run_key.c_str(), m.command.c_str(), m.args_json.c_str(),
                       m.frame_address.c_str(), m.top_address.c_str());
}

Result<Reply> decode_reply(GVariant* parameters) {
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(reply_signature))) {
    return fail(ErrorKind::message, std::string("invalid reply: expected ") + reply_signature);
  }
  gboolean fulfilled = FALSE;
  char const* text = nullptr;
  // &s borrows the string inside parameters; it is copied into the Reply before this returns.
  g_variant_get(parameters, "(b&s)", &fulfilled, &text);
  return Reply{fulfilled != FALSE, text};
}

GVariant* encode_reply(Reply const& reply) {
  return g_variant_new("(bs)", reply.fulfilled ? TRUE : FALSE, reply.value_json.c_str());
}

std::size_t json_nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  bool escaped = false;
  // Brackets inside strings don't count, so in {"a":"[["} the depth is 1. An escaped quote keeps
  // the string open, and an unmatched closer never takes the depth below zero.
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) deepest = depth;
        // Stops at the first level past the limit, so the result is at most limit + 1.
        if (deepest > limit) return deepest;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

Result<nlohmann::json> parse_args(std::string_view text) {
  if (text.size() > max_args_bytes) {
    return fail(ErrorKind::invalid_args, "invalid args: larger than " + std::to_string(max_args_bytes) + " bytes");
  }
  if (text.empty()) return nlohmann::json::object();
  // The scan runs before parsing, so the parser never recurses into text nested deeper than the
  // limit.
  if (json_nesting_depth(text, max_args_depth) > max_args_depth) {
    return fail(ErrorKind::invalid_args, "invalid args: nested deeper than " + std::to_string(max_args_depth) + " levels");
  }
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return fail(ErrorKind::invalid_args, "invalid args: not JSON");
  // The text null counts as no arguments.
  if (value.is_null()) return nlohmann::json::object();
  if (!value.is_object()) return fail(ErrorKind::invalid_args, "invalid args: expected a JSON object");
  return value;
}

}  // namespace shell::bridge
