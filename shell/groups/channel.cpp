/*
 * Registers "fetch", which passes the requested id and the caller's label to
 * call.app.channels.take and replies with its result.
 */
#include "shell/groups/channel.hpp"

#include "shell/bridge/app_state.hpp"
#include "shell/bridge/args.hpp"

namespace shell::groups {

void add_channel_commands(bridge::CommandGroup& group) {
  group.add("fetch", [](bridge::CallContext& call) -> Result<nlohmann::json> {
    ORV_TRY(auto id, bridge::id_field(call, "id"));
    return call.app.channels.take(id, call.webview_label);
  });
}

}  // namespace shell::groups
