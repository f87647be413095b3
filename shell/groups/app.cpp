/*
 * Registers the app group's commands. The identity commands reply with fields of call.app.info.
 * The listener commands read the event name, and an id for removal, from the call's arguments.
 * They pass these, with the calling web view's label, to call.app.listeners and reply with its
 * result.
 */
#include "shell/groups/app.hpp"

#include <string>

#include "shell/bridge/app_state.hpp"
#include "shell/bridge/args.hpp"

namespace shell::groups {

using bridge::CallContext;
using nlohmann::json;

void add_app_commands(bridge::CommandGroup& group) {
  group.add("name", [](CallContext& call) -> Result<json> { return call.app.info.name; });
  group.add("version", [](CallContext& call) -> Result<json> { return call.app.info.version; });
  group.add("identifier", [](CallContext& call) -> Result<json> { return call.app.info.identifier; });
  group.add("bundle_type", [](CallContext& call) -> Result<json> {
    // An absent bundle type is sent as JSON null, not as an empty string.
    if (!call.app.info.bundle_type) return json(nullptr);
    return *call.app.info.bundle_type;
  });
  group.add("toolkit_version", [](CallContext&) -> Result<json> { return std::string(toolkit_version); });
  group.add("supports_multiple_windows", [](CallContext&) -> Result<json> { return true; });
  group.add("register_listener", [](CallContext& call) -> Result<json> {
    ORV_TRY(auto event, bridge::event_name_field(call));
    // Replies with whatever listeners.add returns, tied to the calling web view's label.
    return call.app.listeners.add(std::move(event), std::string(call.webview_label));
  });
  group.add("remove_listener", [](CallContext& call) -> Result<json> {
    ORV_TRY(auto event, bridge::event_name_field(call));
    ORV_TRY(auto id, bridge::id_field(call, "id"));
    ORV_TRY_STEP(call.app.listeners.remove(event, id, call.webview_label));
    return json(nullptr);
  });
}

}  // namespace shell::groups
