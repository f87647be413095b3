#pragma once

// PLACEHOLDER until the access-control tables land: only the names the rest
// of the shell uses. Replace wholesale.

#include <optional>
#include <string_view>
#include <utility>

#include "shell/core/url.hpp"

namespace shell {

// Where a call comes from, as the bridge decides it.
class PageOrigin {
 public:
  static PageOrigin local() { return PageOrigin(std::nullopt); }
  static PageOrigin remote(Url address) { return PageOrigin(std::move(address)); }
  bool is_local() const { return !address_; }
  Url const* remote_address() const { return address_ ? &*address_ : nullptr; }

 private:
  explicit PageOrigin(std::optional<Url> address) : address_(std::move(address)) {}
  std::optional<Url> address_;
};

struct CommandGrant {};

class CommandAuthority {
 public:
  CommandAuthority() = default;
  CommandAuthority(CommandAuthority const&) = delete;
  CommandAuthority& operator=(CommandAuthority const&) = delete;
  CommandAuthority(CommandAuthority&&) noexcept = default;
  CommandAuthority& operator=(CommandAuthority&&) noexcept = default;
};

}  // namespace shell
