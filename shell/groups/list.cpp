/*
 * Registers the shell's built-in command groups from one constant table. Each entry pairs a group
 * name with a function that fills that group, and two template adapters give every such function
 * the same signature, whether or not it needs the application. A compile-time check refuses
 * duplicate names. Registration creates the groups in table order and stops at the first group the
 * registry refuses.
 */
#include "shell/groups/list.hpp"

#include <iterator>
#include <string>
#include <string_view>

#include "shell/groups/app.hpp"
#include "shell/groups/channel.hpp"
#include "shell/groups/event.hpp"
#include "shell/groups/image.hpp"
#include "shell/groups/menu.hpp"
#include "shell/groups/path.hpp"
#include "shell/groups/resources.hpp"
#include "shell/groups/webview.hpp"
#include "shell/groups/window.hpp"

namespace shell::groups {
namespace {

struct GroupEntry {
  std::string_view name;
  void (*add_commands)(bridge::CommandGroup&, App*);
};

template <void (*add)(bridge::CommandGroup&)>
void without_toolkit(bridge::CommandGroup& group, App*) {
  add(group);
}

template <void (*add)(bridge::CommandGroup&, App&)>
void with_toolkit(bridge::CommandGroup& group, App* application) {
  // Without the application the group is still created, so its name exists, but it holds no
  // commands.
  if (application != nullptr) add(group, *application);
}

// Every built-in group, in the order the shell registers them.
constexpr GroupEntry builtin_groups[] = {
    {"path", without_toolkit<add_path_commands>},
    {"event", with_toolkit<add_event_commands>},
    {"window", with_toolkit<add_window_commands>},
    {"webview", with_toolkit<add_webview_commands>},
    {"app", without_toolkit<add_app_commands>},
    {"resources", without_toolkit<add_resources_commands>},
    {"image", without_toolkit<add_image_commands>},
    {"menu", with_toolkit<add_menu_commands>},
    {bridge::channel_group_name, without_toolkit<add_channel_commands>},
};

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

Result<void> register_builtin_groups(bridge::CommandRegistry& registry, App* application) {
  for (GroupEntry const& entry : builtin_groups) {
    // A refused group ends the loop with that error; groups created before it are not removed
    // here.
    ORV_TRY(bridge::CommandGroup * group, registry.add_group(std::string(entry.name)));
    entry.add_commands(*group, application);
  }
  return {};
}

}  // namespace shell::groups
