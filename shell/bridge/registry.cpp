/*
 * Keeps command handlers by group and name, and gives each later answer a Completion whose copies
 * share one sink. Groups live behind unique_ptr, so the pointer add_group returns stays valid as
 * more groups are added.
 */
#include "shell/bridge/registry.hpp"

namespace shell::bridge {

Completion::Completion(Sink sink) : state_(std::make_shared<Sink>(std::move(sink))) {}

void Completion::operator()(Result<nlohmann::json> result) const {
  // A default Completion has no state, and one already answered holds an empty sink; both do
  // nothing.
  if (!state_ || !*state_) return;
  // The sink is taken out before it runs, so any further call, even one from inside the sink,
  // finds it empty.
  Sink sink = std::exchange(*state_, nullptr);
  if (result) {
    sink(true, result->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } else {
    // A failure rejects with its message as a JSON string.
    sink(false, nlohmann::json(result.error().message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

void Completion::with_json_text(std::string value_json) const {
  if (!state_ || !*state_) return;
  Sink sink = std::exchange(*state_, nullptr);
  sink(true, std::move(value_json));
}

void CommandGroup::add(std::string command, CommandHandler handler) {
  // Dropping the name from the other map keeps it in at most one, so find and find_async never
  // both succeed for it.
  if (auto it = async_commands_.find(command); it != async_commands_.end()) async_commands_.erase(it);
  commands_.insert_or_assign(std::move(command), std::move(handler));
}

void CommandGroup::add_async(std::string command, AsyncCommandHandler handler) {
  if (auto it = commands_.find(command); it != commands_.end()) commands_.erase(it);
  async_commands_.insert_or_assign(std::move(command), std::move(handler));
}

CommandHandler const* CommandGroup::find(std::string_view command) const {
  auto it = commands_.find(command);
  return it == commands_.end() ? nullptr : &it->second;
}

AsyncCommandHandler const* CommandGroup::find_async(std::string_view command) const {
  auto it = async_commands_.find(command);
  return it == async_commands_.end() ? nullptr : &it->second;
}

Result<CommandGroup*> CommandRegistry::add_group(std::string name) {
  // A linear search over the groups, comparing names exactly.
  if (find(name) != nullptr) {
    return std::unexpected(Error::with_fields(ErrorKind::plugin_initialization, {std::move(name), "registered twice"}));
  }
  groups_.push_back(std::make_unique<CommandGroup>(std::move(name)));
  return groups_.back().get();
}

CommandGroup const* CommandRegistry::find(std::string_view group) const {
  for (auto const& g : groups_) {
    if (g->name() == group) return g.get();
  }
  return nullptr;
}

CommandGroup* CommandRegistry::find(std::string_view group) {
  for (auto& g : groups_) {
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
