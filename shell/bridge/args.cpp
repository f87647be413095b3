/*
 * Reads typed fields out of a command's JSON argument object and turns every mismatch into an
 * invalid-args error built by invalid_arg. The readers in the unnamed namespace take the raw JSON
 * and the command name, so nested objects can be read too. The public CallContext overloads only
 * forward the call's args and command to them. Every reader first goes through member(), so a
 * missing field, a non-object argument value and a wrong type all end in the same kind of error.
 */
#include "shell/bridge/args.hpp"

namespace shell::bridge {

using nlohmann::json;

// Returns the std::unexpected from fail() directly, so any Result-returning reader can write
// `return invalid_arg(...)` whatever its value type is.
std::unexpected<Error> invalid_arg(std::string_view command, std::string_view field, std::string_view expected) {
  std::string message = "invalid args `";
  message += field;
  message += "` for command `";
  message += command;
  message += "`: expected ";
  message += expected;
  return fail(ErrorKind::invalid_args, std::move(message));
}

namespace {

// Null both when args is not an object and when the field is absent, so an array or null argument
// value reads as if every field were missing. The pointer points into args and is valid only while
// args lives.
json const* member(json const& args, std::string_view field) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(field);
  return it == args.end() ? nullptr : &*it;
}

// A required string: absent, null and non-string all give the same "a string" error, unlike
// optional_string_field, which accepts null.
Result<std::string> string_field(json const& args, std::string_view command, std::string_view field) {
  json const* value = member(args, field);
  if (value == nullptr || !value->is_string()) return invalid_arg(command, field, "a string");
  return value->get<std::string>();
}

Result<std::uint64_t> id_field(json const& args, std::string_view command, std::string_view field) {
  json const* value = member(args, field);
  // Integers from parsed text are unsigned when non-negative; values built
  // in code may be signed.
  bool ok = value != nullptr && (value->is_number_unsigned() ||
                                 (value->is_number_integer() && value->get<std::int64_t>() >= 0));
  // Short-circuiting means get<std::int64_t> runs only on signed integers. A value built in code
  // as -1 is rejected, an unsigned value above the int64 range passes through the first test, and
  // 3.0 is neither, so it fails.
  if (!ok) return invalid_arg(command, field, "a non-negative integer");
  return value->get<std::uint64_t>();
}

// One non-string item fails the whole field and returns nothing partial; an empty array yields an
// empty vector.
Result<std::vector<std::string>> strings_field(json const& args, std::string_view command, std::string_view field) {
  json const* value = member(args, field);
  if (value == nullptr || !value->is_array()) return invalid_arg(command, field, "an array of strings");
  std::vector<std::string> out;
  out.reserve(value->size());
  for (json const& item : *value) {
    if (!item.is_string()) return invalid_arg(command, field, "an array of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// A missing or non-string "event" keeps string_field's "a string" message; only a present string
// with a bad character gets the event-name message.
Result<std::string> event_name_field(json const& args, std::string_view command) {
  auto event = string_field(args, command, "event");
  if (event && !is_valid_event_name(*event)) {
    return invalid_arg(command, "event", "an event name of letters, digits, '-', '/', ':' and '_'");
  }
  return event;
}

}  // namespace

// Absent and null both give nullopt, so a page may send either to mean "not set".
Result<std::optional<std::string>> optional_string_field(json const& args, std::string_view command,
                                                         std::string_view field) {
  json const* value = member(args, field);
  if (value == nullptr || value->is_null()) return std::optional<std::string>{};
  if (!value->is_string()) return invalid_arg(command, field, "a string");
  return std::optional<std::string>{value->get<std::string>()};
}

Result<std::optional<bool>> optional_bool_field(json const& args, std::string_view command, std::string_view field) {
  json const* value = member(args, field);
  if (value == nullptr || value->is_null()) return std::optional<bool>{};
  if (!value->is_boolean()) return invalid_arg(command, field, "a boolean");
  return std::optional<bool>{value->get<bool>()};
}

// Each CallContext overload supplies call.command and call.args to the JSON reader of the same
// name.
std::unexpected<Error> invalid_arg(CallContext const& call, std::string_view field, std::string_view expected) {
  return invalid_arg(call.command, field, expected);
}

Result<std::string> string_field(CallContext const& call, std::string_view field) {
  return string_field(call.args, call.command, field);
}

Result<std::uint64_t> id_field(CallContext const& call, std::string_view field) {
  return id_field(call.args, call.command, field);
}

Result<std::vector<std::string>> strings_field(CallContext const& call, std::string_view field) {
  return strings_field(call.args, call.command, field);
}

Result<std::optional<std::string>> optional_string_field(CallContext const& call, std::string_view field) {
  return optional_string_field(call.args, call.command, field);
}

Result<std::string> event_name_field(CallContext const& call) { return event_name_field(call.args, call.command); }

// Bytes are compared against ASCII ranges, so any byte of a multi-byte UTF-8 character fails. For
// example, "app:ready" passes and "a b" fails at the space.
bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace shell::bridge
