/*
 * Holds one application's resolved access tables and decides each call against them: construct
 * moves the tables in and prepares an empty scope cache per command scope, and decide consults the
 * denial table before the grant table.
 */
#include "shell/acl/authority.hpp"

#include <utility>

namespace shell {

// The global scope cache exists from construction on, so global_scope_cache() can dereference it
// even on a default-built authority.
CommandAuthority::CommandAuthority() : global_scope_cache_(std::make_unique<CacheStore>()) {}

CommandAuthority CommandAuthority::construct(ManifestTable manifests, ResolvedAccess access) {
  CommandAuthority authority;
  authority.manifests_ = std::move(manifests);
  authority.grants_ = std::move(access.grants);
  authority.denials_ = std::move(access.denials);
  authority.command_scopes_ = std::move(access.command_scopes);
  authority.global_scopes_ = std::move(access.global_scopes);
  authority.check_application_commands_ = access.check_application_commands;
  for (auto const& entry : authority.command_scopes_) {
    // command_scopes_ is an ordered map walked in key order, so every new key belongs at the end
    // and the hint is always exact.
    authority.command_scope_cache_.emplace_hint(authority.command_scope_cache_.end(), entry.first,
                                                std::make_unique<CacheStore>());
  }
  return authority;
}

std::expected<std::vector<CommandGrant>, Refused> CommandAuthority::decide(std::string_view key,
                                                                           PageOrigin const& origin,
                                                                           std::string_view window_label,
                                                                           std::string_view webview_label) const {
  // A denial whose call origin matches wins over any grant for the same key; window and web-view
  // labels play no part here.
  if (auto denial = denials_.find(key); denial != denials_.end()) {
    for (auto const& grant : denial->second) {
      if (grant.call_origin.matches(origin)) return std::unexpected(Refused{RefusalReason::denied});
    }
  }
  auto entry = grants_.find(key);
  if (entry == grants_.end()) return std::unexpected(Refused{RefusalReason::no_entry});

  std::vector<CommandGrant> admitted;
  for (auto const& grant : entry->second) {
    if (grant.admits(origin, window_label, webview_label)) admitted.push_back(grant);
  }
  if (admitted.empty()) return std::unexpected(Refused{RefusalReason::not_admitted});
  return admitted;
}

}  // namespace shell
