#include "shell/bridge/registry.hpp"

namespace shell::bridge {

void CommandGroup::add(std::string command, CommandHandler handler) {
  commands_.insert_or_assign(std::move(command), std::move(handler));
}

CommandHandler const* CommandGroup::find(std::string_view command) const {
  auto it = commands_.find(command);
  return it == commands_.end() ? nullptr : &it->second;
}

Result<CommandGroup*> CommandRegistry::add_group(std::string name) {
  if (find(name) != nullptr) return fail("PluginInitialization", "\"" + name + "\", \"registered twice\"");
  groups_.push_back(std::make_unique<CommandGroup>(std::move(name)));
  return groups_.back().get();
}

CommandGroup const* CommandRegistry::find(std::string_view group) const {
  for (auto const& g : groups_) {
    if (g->name() == group) return g.get();
  }
  return nullptr;
}

std::vector<std::string> CommandRegistry::group_names() const {
  std::vector<std::string> names;
  names.reserve(groups_.size());
  for (auto const& g : groups_) names.push_back(g->name());
  return names;
}

}  // namespace shell::bridge
