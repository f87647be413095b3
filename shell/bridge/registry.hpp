#pragma once

// Command groups as the bridge dispatches to them: groups registered in a
// fixed order, commands by name. Handlers run on the main thread and answer
// a JSON value or an error, whose message is what the page receives as the
// rejection value. A handler answers either at once (CommandHandler) or
// later (AsyncCommandHandler): it gets a completion to call, once, on the
// main thread, e.g. when work it handed to a worker thread is done. The
// call's context is gone by then; such a handler copies what it needs.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/error.hpp"

namespace shell::bridge {

struct AppState;

// One call as its handler sees it. `command` is the command's name within
// its group, as it was registered: handlers make their error texts from it,
// so a command is named once, where it is added.
struct CallContext {
  std::string_view command;
  std::string_view window_label;
  std::string_view webview_label;
  nlohmann::json const& args;  // always an object
  AppState& app;
};

using CommandHandler = std::function<Result<nlohmann::json>(CallContext&)>;
// A later answer. Copies share one call: the first answer given counts and
// later ones are dropped. Main thread only.
class Completion {
 public:
  using Sink = std::function<void(bool fulfilled, std::string value_json)>;
  Completion() = default;
  explicit Completion(Sink sink);

  void operator()(Result<nlohmann::json> result) const;
  // A result already written as JSON text (e.g. a large value serialised
  // off the loop); the caller vouches that it is valid JSON.
  void with_json_text(std::string value_json) const;
  explicit operator bool() const { return state_ != nullptr; }

 private:
  std::shared_ptr<Sink> state_;
};

using AsyncCommandHandler = std::function<void(CallContext&, Completion)>;

class CommandGroup {
 public:
  explicit CommandGroup(std::string name) : name_(std::move(name)) {}
  std::string const& name() const { return name_; }
  // A name has one handler: adding it again, in either form, replaces it.
  void add(std::string command, CommandHandler handler);
  void add_async(std::string command, AsyncCommandHandler handler);
  CommandHandler const* find(std::string_view command) const;
  AsyncCommandHandler const* find_async(std::string_view command) const;
  std::size_t size() const { return commands_.size() + async_commands_.size(); }

 private:
  std::string name_;
  std::map<std::string, CommandHandler, std::less<>> commands_;
  std::map<std::string, AsyncCommandHandler, std::less<>> async_commands_;
};

class CommandRegistry {
 public:
  // Registering a name twice is a programming error: the second is refused.
  Result<CommandGroup*> add_group(std::string name);
  CommandGroup const* find(std::string_view group) const;
  CommandGroup* find(std::string_view group);
  std::vector<std::string> group_names() const;  // in registration order

 private:
  std::vector<std::unique_ptr<CommandGroup>> groups_;
};

// The internal channel group's name; the built-in list (shell/groups/list.cpp)
// names every group.
inline constexpr std::string_view channel_group_name = "__SHELL_CHANNEL__";

}  // namespace shell::bridge
