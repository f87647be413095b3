#include "shell/bridge/groups.hpp"

#include <cstdint>
#include <string>

#include "shell/bridge/app_state.hpp"
#include "shell/bridge/args.hpp"

namespace shell::bridge {
namespace {

using nlohmann::json;

void add_app_commands(CommandGroup& app) {
  app.add("name", [](CallContext& call) -> Result<json> { return call.app.info.name; });
  app.add("version", [](CallContext& call) -> Result<json> { return call.app.info.version; });
  app.add("identifier", [](CallContext& call) -> Result<json> { return call.app.info.identifier; });
  app.add("bundle_type", [](CallContext& call) -> Result<json> {
    if (!call.app.info.bundle_type) return json(nullptr);
    return *call.app.info.bundle_type;
  });
  app.add("toolkit_version", [](CallContext&) -> Result<json> { return std::string(toolkit_version); });
  app.add("supports_multiple_windows", [](CallContext&) -> Result<json> { return true; });
  app.add("register_listener", [](CallContext& call) -> Result<json> {
    auto event = event_name_field(call.args, "register_listener");
    if (!event) return std::unexpected(event.error());
    return call.app.listeners.add(std::move(*event), std::string(call.webview_label));
  });
  app.add("remove_listener", [](CallContext& call) -> Result<json> {
    auto event = event_name_field(call.args, "remove_listener");
    if (!event) return std::unexpected(event.error());
    auto id = id_field(call.args, "remove_listener", "id");
    if (!id) return std::unexpected(id.error());
    auto removed = call.app.listeners.remove(*event, *id, call.webview_label);
    if (!removed) return std::unexpected(removed.error());
    return json(nullptr);
  });
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Result<void> register_builtin_groups(CommandRegistry& registry) {
  for (std::string_view name : builtin_group_order) {
    auto group = registry.add_group(std::string(name));
    if (!group) return std::unexpected(group.error());
    if (name == "app") add_app_commands(**group);
  }
  auto channel = registry.add_group(std::string(channel_group_name));
  if (!channel) return std::unexpected(channel.error());
  (*channel)->add("fetch", [](CallContext& call) -> Result<json> {
    auto id = id_field(call.args, "fetch", "id");
    if (!id) return std::unexpected(id.error());
    return call.app.channels.take(*id, call.webview_label);
  });
  return {};
}

}  // namespace shell::bridge
