#pragma once

// The shell's side of the script bridge, platform-neutral. For every call a
// page makes, in this order:
//   1. the per-run key: a wrong key gets no reply at all, and one line on
//      standard error that never shows the key;
//   2. the page origin: local (the frontend's scheme, host and port, or the
//      built-in local address) when both the calling document and the
//      window's top document are, otherwise remote; an unreadable address is
//      refused as "Command <key> not allowed by ACL";
//   3. the access check (AccessGate; the channel fetch key is not checked);
//   4. the arguments (JSON object, at most max_args_bytes, nesting at most 128);
//   5. dispatch: "plugin <group> not found" for a group the shell lacks,
//      "Command <name> not found" for a command a group lacks, else the
//      command's result or error.
// Malformed messages get an error reply; nothing here ends the process.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/acl/access_check.hpp"
#include "shell/bridge/app_state.hpp"
#include "shell/bridge/message.hpp"
#include "shell/bridge/registry.hpp"
#include "shell/bridge/run_key.hpp"
#include "shell/core/url.hpp"

namespace shell::bridge {

class Bridge {
 public:
  using LogLine = std::function<void(std::string_view)>;
  // The access check, as AccessGate::check answers it; a function so the
  // shell can hand in its gate and tests a table of their own.
  using AccessCheck = std::function<Result<AccessGranted>(
      std::string_view key, PageOrigin const& origin, std::string_view window_label,
      std::string_view webview_label)>;

  Bridge(Url frontend, RunKey key, AccessCheck check, CommandRegistry registry, AppState state);

  // Gets a call's answer, once; absent: the call is dropped without one.
  // Called before handle() returns, except for a command whose handler
  // answers later: then on the main thread when it does.
  using Answer = std::function<void(std::optional<Reply>)>;
  void handle(InvokeMessage const& message, std::string_view window_label, std::string_view webview_label,
              Answer answer);
  void handle(GVariant* parameters, std::string_view window_label, std::string_view webview_label, Answer answer);

  // The answer when it comes at once. A command that answers later has no
  // answer here (absent), and its late answer is dropped.
  std::optional<Reply> handle(InvokeMessage const& message, std::string_view window_label,
                              std::string_view webview_label);
  std::optional<Reply> handle(GVariant* parameters, std::string_view window_label,
                              std::string_view webview_label);

  // This page's document went away (a new document was committed in the web
  // view, its web process ended, or the web view is gone): what the page
  // held goes with it, and a handler that answers later sees that the page
  // that asked has gone.
  void document_gone(std::string_view webview_label) { state_.page_gone(webview_label); }

  // Hands `send` what an emission the shell itself makes (a menu item's
  // activation, say) sends each listener it reaches (EventListenerTable::deliver).
  void deliver(std::string_view event, EventTarget const& target, nlohmann::json const& payload,
               std::function<void(EventDelivery const&)> const& send) const {
    state_.events.deliver(event, target, payload, send);
  }

  // Where the dropped-call line goes (standard error unless replaced).
  void set_log(LogLine log) { log_ = std::move(log); }

  RunKey const& key() const { return key_; }
  Url const& frontend() const { return frontend_; }
  AppState& state() { return state_; }
  CommandRegistry const& registry() const { return registry_; }
  // For groups whose handlers need the running application, filled in once
  // it exists.
  CommandRegistry& registry() { return registry_; }

 private:
  void dispatch(std::string_view command, nlohmann::json const& args, std::string_view window_label,
                std::string_view webview_label, Answer answer);

  Url frontend_;
  RunKey key_;
  AccessCheck check_;
  CommandRegistry registry_;
  AppState state_;
  LogLine log_;
};

// Page-supplied text made safe for one log line: control characters become
// '?', and long text is cut.
std::string loggable(std::string_view text);

}  // namespace shell::bridge
