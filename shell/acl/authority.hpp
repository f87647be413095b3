#pragma once

// The command authority: the access-control tables of one application and
// the decision, for a call, whether it is granted and by which grants.
// Built once, then only read; the shell keeps it behind a lock (AccessGate).

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/acl/glob.hpp"
#include "shell/acl/grant.hpp"
#include "shell/acl/manifest.hpp"
#include "shell/acl/page_origin.hpp"

namespace shell {

// A cache of resolved scope values: a lock with a hashed map behind it
// (std::hash, no seed). Empty when made; nothing in this system fills it.
struct CacheStore {
  std::mutex mutex;
  std::unordered_map<std::string, ScopeEntry> entries;
};

using CommandScopeCache = std::map<std::uint64_t, std::unique_ptr<CacheStore>>;

enum class RefusalReason : std::uint8_t {
  denied,        // a denial entry names a call origin matching the page
  no_entry,      // the key has no entry in the grant table
  not_admitted,  // the key's grants do not admit this page, window and web view
};

struct Refused {
  RefusalReason reason;
};

class CommandAuthority {
 public:
  // An authority without tables: refuses everything.
  CommandAuthority();
  CommandAuthority(CommandAuthority const&) = delete;
  CommandAuthority& operator=(CommandAuthority const&) = delete;
  CommandAuthority(CommandAuthority&&) noexcept = default;
  CommandAuthority& operator=(CommandAuthority&&) noexcept = default;
  ~CommandAuthority() = default;

  // Keeps both as handed over and makes one empty cache store per scope key
  // plus the global one.
  static CommandAuthority construct(ManifestTable manifests, ResolvedAccess access);

  // Looks `key` up exactly as sent (no case folding, trimming or prefix
  // handling). Denial entries are consulted on the call origin alone. On
  // success, copies of the admitting grants in list order (never empty).
  std::expected<std::vector<CommandGrant>, Refused> decide(std::string_view key, PageOrigin const& origin,
                                                           std::string_view window_label,
                                                           std::string_view webview_label) const;

  bool check_application_commands() const { return check_application_commands_; }

  ManifestTable const& manifests() const { return manifests_; }
  GrantTable const& grants() const { return grants_; }
  DenialTable const& denials() const { return denials_; }
  CommandScopeTable const& command_scopes() const { return command_scopes_; }
  GlobalScopeTable const& global_scopes() const { return global_scopes_; }
  CommandScopeCache const& command_scope_cache() const { return command_scope_cache_; }
  CacheStore& global_scope_cache() const { return *global_scope_cache_; }

 private:
  ManifestTable manifests_;
  GrantTable grants_;
  DenialTable denials_;
  CommandScopeTable command_scopes_;
  GlobalScopeTable global_scopes_;
  CommandScopeCache command_scope_cache_;
  std::unique_ptr<CacheStore> global_scope_cache_;
  bool check_application_commands_ = false;
};

}  // namespace shell
