/*
 * Decodes the arguments of the event group's commands and registers those commands. Listeners go
 * into call.app.events, and emits are delivered through the `send` function given at registration.
 * The decode functions refuse bad input with bridge::invalid_arg, naming the argument and its
 * expected form.
 */
#include "shell/groups/event.hpp"

#include <utility>

#include "shell/bridge/app_state.hpp"
#include "shell/bridge/args.hpp"

namespace shell::groups {
namespace {

using nlohmann::json;
using bridge::EventTarget;

constexpr std::string_view target_expected =
    "{\"kind\": \"Any\"} or {\"kind\": \"Window\" or \"Webview\", \"label\": a string}";

// A missing payload is sent as null.
json payload_of(json const& args) {
  auto it = args.find("payload");
  return it == args.end() ? json(nullptr) : *it;
}

}  // namespace

// Only three forms pass: kind "Any", or kind "Window" or "Webview" with a non-empty string label.
// Any other kind, a missing or empty label, or a value that is not an object gets the same message
// showing the accepted forms.
Result<EventTarget> decode_event_target(json const& value, std::string_view command) {
  if (!value.is_object()) return bridge::invalid_arg(command, "target", target_expected);
  auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string()) return bridge::invalid_arg(command, "target", target_expected);
  auto const& name = kind->get_ref<std::string const&>();
  // For kind "Any", any label that is present is ignored.
  if (name == "Any") return EventTarget::any();
  if (name != "Window" && name != "Webview") return bridge::invalid_arg(command, "target", target_expected);
  auto label = value.find("label");
  if (label == value.end() || !label->is_string() || label->get_ref<std::string const&>().empty()) {
    return bridge::invalid_arg(command, "target", target_expected);
  }
  std::string text = label->get<std::string>();
  return name == "Window" ? EventTarget::window(std::move(text)) : EventTarget::webview(std::move(text));
}

Result<ListenArgs> decode_listen(bridge::CallContext const& call) {
  ORV_TRY(auto event, bridge::event_name_field(call));
  ORV_TRY(auto handler, bridge::id_field(call, "handler"));
  // With no target, or a null target, the listener targets the calling web view by its own label.
  ListenArgs out{std::move(event), EventTarget::webview(std::string(call.webview_label)), handler};
  if (auto it = call.args.find("target"); it != call.args.end() && !it->is_null()) {
    ORV_TRY(out.target, decode_event_target(*it, call.command));
  }
  return out;
}

Result<UnlistenArgs> decode_unlisten(bridge::CallContext const& call) {
  ORV_TRY(auto event, bridge::event_name_field(call));
  ORV_TRY(auto id, bridge::id_field(call, "eventId"));
  return UnlistenArgs{std::move(event), id};
}

Result<EmitArgs> decode_emit(bridge::CallContext const& call) {
  ORV_TRY(auto event, bridge::event_name_field(call));
  // A plain emit always targets every listener.
  return EmitArgs{EventTarget::any(), std::move(event), payload_of(call.args)};
}

Result<EmitArgs> decode_emit_to(bridge::CallContext const& call) {
  auto it = call.args.find("target");
  // Unlike listen, emit_to requires a target and refuses null. The target is decoded before the
  // event name, so a call with both wrong reports the target.
  if (it == call.args.end()) return bridge::invalid_arg(call, "target", target_expected);
  ORV_TRY(auto target, decode_event_target(*it, call.command));
  ORV_TRY(auto event, bridge::event_name_field(call));
  return EmitArgs{std::move(target), std::move(event), payload_of(call.args)};
}

void add_event_commands(bridge::CommandGroup& group, EventSender send) {
  group.add("listen", [](bridge::CallContext& call) -> Result<json> {
    ORV_TRY(auto args, decode_listen(call));
    // The listener records the caller's label alongside the decoded target and handler, and the
    // reply is whatever events.add returns.
    return call.app.events.add(bridge::EventListenerTable::Listener{std::move(args.event), std::move(args.target),
                                                                    std::string(call.webview_label), args.handler});
  });
  group.add("unlisten", [](bridge::CallContext& call) -> Result<json> {
    ORV_TRY(auto args, decode_unlisten(call));
    // Removal passes the caller's label along with the event and id.
    ORV_TRY_STEP(call.app.events.remove(args.event, args.event_id, call.webview_label));
    return json(nullptr);
  });
  // "emit" and "emit_to" differ only in how their arguments name the target.
  for (auto [name, decode] : {std::pair{"emit", &decode_emit}, std::pair{"emit_to", &decode_emit_to}}) {
    // `send` and the decoder are captured by value, so each registered command keeps its own copy
    // of both after this function returns.
    group.add(name, [send, decode](bridge::CallContext& call) -> Result<json> {
      ORV_TRY(auto args, decode(call));
      call.app.events.deliver(args.event, args.target, args.payload, send);
      return json(nullptr);
    });
  }
}

}  // namespace shell::groups
