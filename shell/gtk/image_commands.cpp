#include "shell/gtk/image_commands.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/gtk/app_internal.hpp"
#include "shell/groups/args.hpp"

namespace shell {
namespace {

using nlohmann::json;

void add_resources_commands(bridge::CommandGroup& group) {
  group.add("close", [](bridge::CallContext& call) -> Result<json> {
    auto rid = groups::id_field(call.args, "close", "rid");
    if (!rid) return std::unexpected(rid.error());
    auto closed = call.app.resources.close(call.webview_label, *rid);
    if (!closed) return std::unexpected(closed.error());
    return json(nullptr);
  });
}

}  // namespace

void register_image_commands(App& app) {
  if (bridge::CommandGroup* group = app.bridge().registry().find("resources")) add_resources_commands(*group);
}

}  // namespace shell
