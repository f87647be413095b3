#pragma once

// The shell's access check: the one decision made on every command call that
// passed the per-run key check, before dispatch. Platform-neutral.
//
// Interface contract (the bridge calls exactly this):
//   shell::AccessGate gate(std::move(authority));      // authority behind a mutex
//   auto outcome = gate.check(key, origin, window_label, webview_label);
//   if (!outcome) -> reply with outcome.error() as the call's error (a JSON string)
//   else          -> dispatch; outcome->grants are the admitting grants (copies),
//                    empty when the call was not checked (fetch key).

#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/authority.hpp"
#include "shell/core/error.hpp"

namespace shell {

// The internal channel group's fetch key: never access-checked.
inline constexpr std::string_view channel_fetch_key = "plugin:__SHELL_CHANNEL__|fetch";
static_assert(channel_fetch_key.size() == 30);

struct AccessGranted {
  std::vector<CommandGrant> grants;  // copies of the admitting grants; empty if unchecked
};

class AccessGate {
 public:
  explicit AccessGate(CommandAuthority authority);

  // Takes the authority's lock, decides, reads the application-command check
  // flag and releases the lock before building any answer. Lock order: the
  // authority's lock is the outer one. The labels are texts the caller read
  // before the call, so no window lock is taken in here; a caller must not
  // hold a window's lock across this call (read the label, release, check).
  //
  // A refusal is an Access error whose message is "Command <key> not allowed
  // by ACL", or for an unchecked key without the "plugin:" prefix from a
  // local page, "Command <key> not found".
  Result<AccessGranted> check(std::string_view key, PageOrigin const& origin,
                              std::string_view window_label, std::string_view webview_label) const;

  CommandAuthority const& authority_unlocked() const { return authority_; }

 private:
  mutable std::mutex mutex_;
  CommandAuthority authority_;
};

}  // namespace shell
