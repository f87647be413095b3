/*
 * Runs a page's command call through the key, origin, access and argument checks, then through
 * dispatch to a group's handler, and every outcome goes out through the Answer callback. The
 * GVariant entry decodes the message first. The two entries without a callback wrap the callback
 * form with a shared AnswerSlot, so they return what arrives before handle() returns.
 */
#include "shell/bridge/bridge.hpp"

#include <memory>
#include <utility>

#include "shell/bridge/origin.hpp"
#include "shell/core/standard_error.hpp"

namespace shell::bridge {
namespace {

constexpr std::string_view plugin_prefix = "plugin:";

}  // namespace

// Keeps at most the first 200 bytes, replaces 0x00–0x1f and 0x7f with '?' and keeps bytes from
// 0x80 up. A 250-byte text becomes 200 bytes plus "...", 203 in all. The cut is by byte, so it can
// split a multi-byte character.
std::string loggable(std::string_view text) {
  constexpr std::size_t limit = 200;
  std::string out;
  for (char c : text.substr(0, limit)) {
    auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (text.size() > limit) out += "...";
  return out;
}

Bridge::Bridge(Url frontend, RunKey key, AccessCheck check, CommandRegistry registry, AppState state)
    : frontend_(std::move(frontend)),
      key_(std::move(key)),
      check_(std::move(check)),
      registry_(std::move(registry)),
      state_(std::move(state)),
      log_(log_line) {}

// A message that cannot be decoded is answered with an error reply carrying the decoder's message
// and goes no further.
void Bridge::handle(GVariant* parameters, std::string_view window_label, std::string_view webview_label,
                    Answer answer) {
  auto message = decode_invoke(parameters);
  if (!message) return answer(Reply::error(message.error().message));
  handle(*message, window_label, webview_label, std::move(answer));
}

namespace {

// The synchronous entries: keep what arrives before handle() returns.
struct AnswerSlot {
  // Cleared once handle() returns, so a handler that answers later cannot write into a reply that
  // has already been returned.
  bool open = true;
  std::optional<Reply> reply;
};

// The lambda shares ownership of the slot, so a late call to the Answer still finds live memory
// after the wrapper has returned. It stores whatever arrives, including nullopt for a dropped
// call.
Bridge::Answer fill(std::shared_ptr<AnswerSlot> const& slot) {
  return [slot](std::optional<Reply> reply) {
    if (slot->open) slot->reply = std::move(reply);
  };
}

}  // namespace

std::optional<Reply> Bridge::handle(GVariant* parameters, std::string_view window_label,
                                    std::string_view webview_label) {
  auto slot = std::make_shared<AnswerSlot>();
  handle(parameters, window_label, webview_label, fill(slot));
  // Closing before the move means any later answer is ignored instead of overwriting the
  // moved-from reply.
  slot->open = false;
  return std::move(slot->reply);
}

std::optional<Reply> Bridge::handle(InvokeMessage const& message, std::string_view window_label,
                                    std::string_view webview_label) {
  auto slot = std::make_shared<AnswerSlot>();
  handle(message, window_label, webview_label, fill(slot));
  slot->open = false;
  return std::move(slot->reply);
}

void Bridge::handle(InvokeMessage const& message, std::string_view window_label, std::string_view webview_label,
                    Answer answer) {
  // The key comes first, so a wrong key learns nothing about origins or permissions. The log line
  // shows only the command and frame address, both passed through loggable.
  if (!key_.matches(message.run_key)) {
    log_("orv: dropped a command call with a wrong key (command " + loggable(message.command) + ", frame " +
         loggable(message.frame_address) + ")");
    return answer(std::nullopt);
  }

  std::string_view key = message.command;
  auto origin = decide_call_origin(message.frame_address, message.top_address, frontend_);
  // When no origin can be decided, the call is refused in the same words as an access-check
  // refusal.
  if (!origin) return answer(Reply::error("Command " + std::string(key) + " not allowed by ACL"));

  auto granted = check_(key, *origin, window_label, webview_label);
  if (!granted) return answer(Reply::error(granted.error().message));

  auto args = parse_args(message.args_json);
  if (!args) return answer(Reply::error(args.error().message));

  dispatch(key, *args, window_label, webview_label, std::move(answer));
}

// Splits the key after the prefix at the first '|'. For example, "plugin:app|name" gives the group
// "app" and the command "name". "plugin:app" with no bar gives the group "app" and an empty
// command, which usually ends as "Command  not found".
void Bridge::dispatch(std::string_view key, nlohmann::json const& args, std::string_view window_label,
                      std::string_view webview_label, Answer answer) {
  // The application defines no commands of its own, so a key without the
  // group prefix that got this far names nothing.
  if (!key.starts_with(plugin_prefix)) return answer(Reply::error("Command " + std::string(key) + " not found"));

  std::string_view rest = key.substr(plugin_prefix.size());
  std::size_t bar = rest.find('|');
  std::string_view group_name = rest.substr(0, bar);
  std::string_view command = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);

  CommandGroup const* group = registry_.find(group_name);
  if (group == nullptr) return answer(Reply::error("plugin " + std::string(group_name) + " not found"));

  // The context takes the views and the args by reference. A synchronous handler uses them before
  // dispatch returns.
  CallContext call{command, window_label, webview_label, args, state_};
  // Synchronous handlers are looked up first, so a name a group registers both ways never reaches
  // its asynchronous handler.
  if (CommandHandler const* handler = group->find(command)) {
    auto result = (*handler)(call);
    return answer(result ? Reply::ok(*result) : Reply::error(result.error().message));
  }
  if (AsyncCommandHandler const* handler = group->find_async(command)) {
    // The Answer moves into the Completion. The handler later reports whether the call was
    // fulfilled, together with the JSON text, and this becomes the Reply.
    Completion done([answer = std::move(answer)](bool fulfilled, std::string value_json) {
      answer(Reply{fulfilled, std::move(value_json)});
    });
    return (*handler)(call, std::move(done));
  }
  answer(Reply::error("Command " + std::string(command) + " not found"));
}

}  // namespace shell::bridge
