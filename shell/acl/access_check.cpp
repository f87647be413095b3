// PLACEHOLDER until the access-control tables land: refuses everything.
#include "shell/acl/access_check.hpp"

namespace shell {

AccessGate::AccessGate(CommandAuthority authority) : authority_(std::move(authority)) {}

std::expected<AccessGranted, std::string> AccessGate::check(std::string_view key, PageOrigin const&,
                                                            std::string_view, std::string_view) const {
  std::lock_guard lock(mutex_);
  std::string message = "Command ";
  message += key;
  message += " not allowed by ACL";
  return std::unexpected(std::move(message));
}

}  // namespace shell
