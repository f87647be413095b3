#pragma once

// Arguments of the event group's commands.
//   listen   {event, target?, handler}  target defaults to the calling web view
//   unlisten {event, eventId}
//   emit     {event, payload?}
//   emit_to  {target, event, payload?}
// A target is {"kind": "Any"} or {"kind": "Window" | "Webview", "label": text}.
// Event names: non-empty, letters, digits, '-', '/', ':' and '_'. A missing
// payload is null.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/bridge/events.hpp"
#include "shell/core/error.hpp"
#include "shell/bridge/registry.hpp"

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

Result<bridge::EventTarget> decode_event_target(nlohmann::json const& value, std::string_view command);
Result<ListenArgs> decode_listen(nlohmann::json const& args, std::string_view caller_webview);
Result<UnlistenArgs> decode_unlisten(nlohmann::json const& args);
Result<EmitArgs> decode_emit(nlohmann::json const& args);
Result<EmitArgs> decode_emit_to(nlohmann::json const& args);

// The toolkit half, in shell/gtk/groups/event.cpp, adds the commands that act on its windows
// and pages; the built-in list calls it once the application exists.
void add_event_commands(bridge::CommandGroup& group, App& application);

}  // namespace shell::groups
