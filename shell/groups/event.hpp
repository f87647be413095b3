#pragma once

// The event group: pages listen for named events and emit them to each
// other. Listening, targeting and the wire form of a delivery are the event
// table's (shell/bridge/events.hpp); the commands are all here, and the
// toolkit half only hands each delivery to its web view's page. The README
// lists the commands and their arguments.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/bridge/events.hpp"
#include "shell/bridge/registry.hpp"
#include "shell/core/error.hpp"

namespace shell {
class App;
}

namespace shell::groups {

struct ListenArgs {
  std::string event;
  bridge::EventTarget target;
  std::uint64_t handler = 0;
};

struct UnlistenArgs {
  std::string event;
  std::uint64_t event_id = 0;
};

struct EmitArgs {
  bridge::EventTarget target;  // Any for emit
  std::string event;
  nlohmann::json payload;
};

// Errors name `command`, the command whose argument `value` is.
Result<bridge::EventTarget> decode_event_target(nlohmann::json const& value, std::string_view command);
// A listener's target is the calling web view unless the call names one.
Result<ListenArgs> decode_listen(bridge::CallContext const& call);
Result<UnlistenArgs> decode_unlisten(bridge::CallContext const& call);
Result<EmitArgs> decode_emit(bridge::CallContext const& call);
Result<EmitArgs> decode_emit_to(bridge::CallContext const& call);

// Hands one delivery to the page of its web view; a web view that is gone
// gets nothing. Main thread.
using EventSender = std::function<void(bridge::EventDelivery const&)>;

void add_event_commands(bridge::CommandGroup& group, EventSender send);

// The toolkit half, in shell/gtk/groups/event.cpp, adds the commands with its
// sender; the built-in list calls it once the application exists.
void add_event_commands(bridge::CommandGroup& group, App& application);

}  // namespace shell::groups
