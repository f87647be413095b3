/*
 * Registers the single "close" command, which reads `rid` and asks the application's resource
 * table to close that id for the calling web view, answering null.
 */
#include "shell/groups/resources.hpp"

#include "shell/bridge/app_state.hpp"
#include "shell/bridge/args.hpp"

namespace shell::groups {

void add_resources_commands(bridge::CommandGroup& group) {
  group.add("close", [](bridge::CallContext& call) -> Result<nlohmann::json> {
    ORV_TRY(auto rid, bridge::id_field(call, "rid"));
    ORV_TRY_STEP(call.app.resources.close(call.webview_label, rid));
    return nlohmann::json(nullptr);
  });
}

}  // namespace shell::groups
