#pragma once

// One call of a command as the bridge hands it to a group: its arguments,
// the application state it reaches and the context made of the two, which
// decoders and handlers take. The call keeps all three for as long as it
// lives.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/bridge/app_state.hpp"
#include "shell/bridge/registry.hpp"

namespace shell::groups {

// What a command answered: its value, or its error's message when refused.
struct CallAnswer {
  bool fulfilled = false;
  nlohmann::json value;
};

class TestCall {
 public:
  // A call from web view `webview` (in the window of the same label unless
  // `window` names another), reaching an application state of its own...
  TestCall(std::string_view command, nlohmann::json args, std::string_view webview = "main",
           std::optional<std::string_view> window = std::nullopt)
      : TestCall(command, std::move(args), nullptr, webview, window) {}
  // ... or `state`, which other calls share.
  TestCall(std::string_view command, nlohmann::json args, bridge::AppState& state, std::string_view webview = "main",
           std::optional<std::string_view> window = std::nullopt)
      : TestCall(command, std::move(args), &state, webview, window) {}
  TestCall(TestCall const&) = delete;
  TestCall& operator=(TestCall const&) = delete;

  bridge::CallContext& context() { return context_; }

  // The group's handler of the command, answering now.
  Result<nlohmann::json> run(bridge::CommandGroup const& group) {
    auto const* handler = group.find(context_.command);
    if (handler == nullptr) return fail(ErrorKind::unknown, "no command " + std::string(context_.command));
    return (*handler)(context_);
  }

  // The group's handler of the command that answers later: `answer` takes
  // the answer when it comes, and must live until then.
  void start(bridge::CommandGroup const& group, std::optional<CallAnswer>& answer) {
    (*group.find_async(context_.command))(context_, bridge::Completion([&answer](bool fulfilled, std::string text) {
      answer = CallAnswer{fulfilled, nlohmann::json::parse(text)};
    }));
  }

 private:
  TestCall(std::string_view command, nlohmann::json args, bridge::AppState* shared, std::string_view webview,
           std::optional<std::string_view> window)
      : args_(std::move(args)),
        context_{command, window.value_or(webview), webview, args_, shared != nullptr ? *shared : own_state_} {}

  nlohmann::json args_;
  bridge::AppState own_state_;
  bridge::CallContext context_;
};

}  // namespace shell::groups
