#pragma once

// The wire form between the web process extension and the shell. A call is
// one WebKitUserMessage named "orv.invoke" whose parameters are the tuple
// (run key, command key, arguments as JSON text, calling document's address,
// the window's top document's address or empty when the caller is the top
// document); a document's address is "null" when its origin is opaque;
// the answer is a reply named "orv.reply" carrying (fulfilled, value as
// JSON text). Values are always JSON text, never script text.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/core/error.hpp"

using GVariant = struct _GVariant;

namespace shell::bridge {

inline constexpr char invoke_message_name[] = "orv.invoke";
inline constexpr char reply_message_name[] = "orv.reply";
inline constexpr char invoke_signature[] = "(sssss)";
inline constexpr char reply_signature[] = "(bs)";

// Limits on a call's arguments, checked after the access check and before
// they are parsed. The size admits the largest input a granted command takes,
// 64 MiB of bytes (an image's encoded data or its pixels) written as base64,
// with 1 MiB to spare for the rest of the object: 90,527,064 bytes.
inline constexpr std::size_t max_args_bytes = ((std::size_t{64} << 20) + 2) / 3 * 4 + (std::size_t{1} << 20);
inline constexpr std::size_t max_args_depth = 128;

struct InvokeMessage {
  std::string run_key;
  std::string command;
  std::string args_json;
  std::string frame_address;
  std::string top_address = {};  // empty: the calling document is the top document
};

struct Reply {
  bool fulfilled;
  std::string value_json;  // the result, or the rejection value

  static Reply ok(nlohmann::json const& value);
  static Reply error(std::string_view text);  // rejects with the text as a JSON string
};

// Errors (kind "Message") for a missing tuple or the wrong types.
Result<InvokeMessage> decode_invoke(GVariant* parameters);
GVariant* encode_invoke(InvokeMessage const& message);  // floating reference
Result<Reply> decode_reply(GVariant* parameters);
GVariant* encode_reply(Reply const& reply);  // floating reference

// The deepest nesting of arrays and objects in a JSON text, without parsing
// it (strings are skipped); stops counting once `limit` is exceeded.
std::size_t json_nesting_depth(std::string_view text, std::size_t limit);

// A call's arguments: an object, or null / empty text for none (an empty
// object). Anything else, over the size or depth limits, or not JSON, is an
// error (kind "InvalidArgs").
Result<nlohmann::json> parse_args(std::string_view text);

}  // namespace shell::bridge
