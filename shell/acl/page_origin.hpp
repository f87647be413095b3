#pragma once

#include <optional>
#include <utility>

#include "shell/core/url.hpp"

namespace shell {

// Where a call comes from, as the bridge decides it: one of the application's
// own pages (local), or any other page with its address (remote).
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

}  // namespace shell
