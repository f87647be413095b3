#include "shell/groups/event.hpp"

#include "shell/bridge/args.hpp"
#include "shell/bridge/args.hpp"

namespace shell::groups {
namespace {

using nlohmann::json;
using bridge::EventTarget;

constexpr std::string_view target_expected =
    "{\"kind\": \"Any\"} or {\"kind\": \"Window\" or \"Webview\", \"label\": a string}";

json payload_of(json const& args) {
  auto it = args.find("payload");
  return it == args.end() ? json(nullptr) : *it;
}

}  // namespace

Result<EventTarget> decode_event_target(json const& value, std::string_view command) {
  if (!value.is_object()) return bridge::invalid_arg(command, "target", target_expected);
  auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string()) return bridge::invalid_arg(command, "target", target_expected);
  auto const& name = kind->get_ref<std::string const&>();
  if (name == "Any") return EventTarget::any();
  if (name != "Window" && name != "Webview") return bridge::invalid_arg(command, "target", target_expected);
  auto label = value.find("label");
  if (label == value.end() || !label->is_string() || label->get_ref<std::string const&>().empty()) {
    return bridge::invalid_arg(command, "target", target_expected);
  }
  std::string text = label->get<std::string>();
  return name == "Window" ? EventTarget::window(std::move(text)) : EventTarget::webview(std::move(text));
}

Result<ListenArgs> decode_listen(json const& args, std::string_view caller_webview) {
  auto event = bridge::event_name_field(args, "listen");
  if (!event) return std::unexpected(event.error());
  auto handler = bridge::id_field(args, "listen", "handler");
  if (!handler) return std::unexpected(handler.error());
  ListenArgs out{std::move(*event), EventTarget::webview(std::string(caller_webview)), *handler};
  if (auto it = args.find("target"); it != args.end() && !it->is_null()) {
    auto target = decode_event_target(*it, "listen");
    if (!target) return std::unexpected(target.error());
    out.target = std::move(*target);
  }
  return out;
}

Result<UnlistenArgs> decode_unlisten(json const& args) {
  auto event = bridge::event_name_field(args, "unlisten");
  if (!event) return std::unexpected(event.error());
  auto id = bridge::id_field(args, "unlisten", "eventId");
  if (!id) return std::unexpected(id.error());
  return UnlistenArgs{std::move(*event), *id};
}

Result<EmitArgs> decode_emit(json const& args) {
  auto event = bridge::event_name_field(args, "emit");
  if (!event) return std::unexpected(event.error());
  return EmitArgs{EventTarget::any(), std::move(*event), payload_of(args)};
}

Result<EmitArgs> decode_emit_to(json const& args) {
  auto it = args.find("target");
  if (it == args.end()) return bridge::invalid_arg("emit_to", "target", target_expected);
  auto target = decode_event_target(*it, "emit_to");
  if (!target) return std::unexpected(target.error());
  auto event = bridge::event_name_field(args, "emit_to");
  if (!event) return std::unexpected(event.error());
  return EmitArgs{std::move(*target), std::move(*event), payload_of(args)};
}

}  // namespace shell::groups
