#include "shell/acl/access_check.hpp"

#include <utility>

namespace shell {

namespace {

constexpr std::string_view plugin_prefix = "plugin:";

std::unexpected<Error> refusal(std::string_view key, std::string_view tail) {
  std::string message;
  message.reserve(8 + key.size() + tail.size());
  message += "Command ";
  message += key;
  message += tail;
  return fail(ErrorKind::access, std::move(message));
}

}  // namespace

AccessGate::AccessGate(CommandAuthority authority) : authority_(std::move(authority)) {}

// The labels arrive as texts the caller read beforehand, so no window lock
// is taken in here: the authority's lock is the only one, and a caller that
// holds a window lock must not hold it across this call.
Result<AccessGranted> AccessGate::check(std::string_view key, PageOrigin const& origin,
                                        std::string_view window_label, std::string_view webview_label) const {
  // Decided for every call, also where the answer is then ignored, so every
  // call costs the same lookup under the same lock.
  std::expected<std::vector<CommandGrant>, Refused> decision = std::unexpected(Refused{RefusalReason::no_entry});
  bool check_application_commands = false;
  {
    std::lock_guard lock(mutex_);
    decision = authority_.decide(key, origin, window_label, webview_label);
    check_application_commands = authority_.check_application_commands();
  }

  if (key == channel_fetch_key) return AccessGranted{};
  bool const must_be_granted = key.starts_with(plugin_prefix) || !origin.is_local() || check_application_commands;
  if (!must_be_granted) {
    // The application defines no commands of its own.
    return refusal(key, " not found");
  }
  if (!decision) return refusal(key, " not allowed by ACL");
  return AccessGranted{std::move(*decision)};
}

}  // namespace shell
