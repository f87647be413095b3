/*
 * Registers the shell's built-in command groups from one constexpr table, each entry pairing a
 * name with a plain fill function. The app and channel entries install handlers that read and
 * change AppState through the CallContext. The other entries call one ToolkitGroups member each,
 * and only when a toolkit is supplied. A compile-time check rejects a table that lists a name
 * twice.
 */
#include "shell/bridge/groups.hpp"

#include <cstdint>
#include <string>

#include "shell/bridge/app_state.hpp"
#include "shell/bridge/args.hpp"

namespace shell::bridge {
namespace {

using nlohmann::json;

// Each handler's return value converts to a JSON value: a string for the identity fields, a bool,
// or the new listener id as a number.
void add_app_commands(CommandGroup& app) {
  app.add("name", [](CallContext& call) -> Result<json> { return call.app.info.name; });
  app.add("version", [](CallContext& call) -> Result<json> { return call.app.info.version; });
  app.add("identifier", [](CallContext& call) -> Result<json> { return call.app.info.identifier; });
  app.add("bundle_type", [](CallContext& call) -> Result<json> {
    // An unknown installer kind is answered as JSON null, not as an error.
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
  // The event is checked before the id, so a call with both fields wrong reports the event. A
  // successful removal answers null.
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

// take() removes the payload, so a second fetch of the same id fails as not found.
void add_channel_commands(CommandGroup& channel) {
  channel.add("fetch", [](CallContext& call) -> Result<json> {
    auto id = id_field(call.args, "fetch", "id");
    if (!id) return std::unexpected(id.error());
    return call.app.channels.take(*id, call.webview_label);
  });
}

struct GroupEntry {
  std::string_view name;
  void (*fill)(CommandGroup&, ToolkitGroups*);
};

// The member pointer is a template argument, so each instantiation is a plain function that fits
// GroupEntry::fill. With a null toolkit, the group is created but left empty.
template <void (ToolkitGroups::*fill)(CommandGroup&)>
void from_toolkit(CommandGroup& group, ToolkitGroups* toolkit) {
  if (toolkit != nullptr) (toolkit->*fill)(group);
}

// Every built-in group, in the order the shell registers them.
constexpr GroupEntry builtin_groups[] = {
    {"path", from_toolkit<&ToolkitGroups::fill_path>},
    {"event", from_toolkit<&ToolkitGroups::fill_event>},
    {"window", from_toolkit<&ToolkitGroups::fill_window>},
    {"webview", from_toolkit<&ToolkitGroups::fill_webview>},
    {"app", [](CommandGroup& group, ToolkitGroups*) { add_app_commands(group); }},
    {"resources", from_toolkit<&ToolkitGroups::fill_resources>},
    {"image", from_toolkit<&ToolkitGroups::fill_image>},
    {"menu", from_toolkit<&ToolkitGroups::fill_menu>},
    {channel_group_name, [](CommandGroup& group, ToolkitGroups*) { add_channel_commands(group); }},
};

// Compares every pair of names at compile time. With nine entries that is 36 comparisons, and any
// match fails the static_assert below, so the build stops.
consteval bool names_unique() {
  for (std::size_t i = 0; i < std::size(builtin_groups); ++i) {
    for (std::size_t j = i + 1; j < std::size(builtin_groups); ++j) {
      if (builtin_groups[i].name == builtin_groups[j].name) return false;
    }
  }
  return true;
}
static_assert(names_unique(), "a built-in group is listed twice");

}  // namespace

// Accepts only non-empty names made of ASCII letters, digits, '-', '/', ':' and '_'.
bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Stops at the first add_group failure and returns its error. Groups added before that stay in the
// registry. A success yields a pointer to the new group, which the entry then fills.
Result<void> register_builtin_groups(CommandRegistry& registry, ToolkitGroups* toolkit) {
  for (GroupEntry const& entry : builtin_groups) {
    auto group = registry.add_group(std::string(entry.name));
    if (!group) return std::unexpected(group.error());
    entry.fill(**group, toolkit);
  }
  return {};
}

}  // namespace shell::bridge
