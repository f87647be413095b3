#pragma once

// Resolved grants: for a command key, which pages in which windows or web
// views may call it. The authority decides on these alone.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/acl/glob.hpp"
#include "shell/acl/page_origin.hpp"
#include "shell/core/url.hpp"

namespace shell {

// A glob pattern over window labels; web-view patterns are of the same kind.
using WindowPattern = GlobPattern;

// Which pages a grant admits: the application's own (local), or remote pages
// whose address matches a pattern.
//
// The remote pattern is deliberately narrow: its text must be a plain origin,
// "scheme://host" or "scheme://host:port" (a single trailing "/" allowed), and
// it admits every page of exactly that origin (scheme, host ignoring ASCII
// case, port with the default elided). Any other text, wildcards included,
// fails to compile, so a pattern can never admit a page by accident.
class CallOrigin {
 public:
  static CallOrigin local() { return CallOrigin(); }
  static std::expected<CallOrigin, PatternError> remote(std::string_view pattern);

  bool is_local() const { return compiled_ == nullptr; }
  std::string_view remote_pattern() const { return pattern_; }

  // Local matches local; remote matches a remote page of the same origin.
  bool matches(PageOrigin const& page) const;

 private:
  CallOrigin() = default;
  std::string pattern_;
  // Shared by all copies of a grant, released with the last one.
  std::shared_ptr<Url const> compiled_;
};

struct CommandGrant {
  CallOrigin call_origin = CallOrigin::local();
  std::vector<WindowPattern> window_patterns;
  std::vector<WindowPattern> webview_patterns;
  std::optional<std::uint64_t> scope_id;  // key into the CommandScopeTable

  // Web-view patterns are tried before window patterns; either admits.
  bool admits(PageOrigin const& page, std::string_view window_label, std::string_view webview_label) const;
};

// Command key ("plugin:window|title") to its grants, in byte order.
using GrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;
// Same shape; an entry's grants name the call origins the key is refused from.
using DenialTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct ScopeEntry {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

using CommandScopeTable = std::map<std::uint64_t, ScopeEntry>;
using GlobalScopeTable = std::map<std::string, ScopeEntry, std::less<>>;

struct ResolvedAccess {
  GrantTable grants;
  DenialTable denials;
  CommandScopeTable command_scopes;
  GlobalScopeTable global_scopes;
  // Whether calls without the "plugin:" prefix from the application's own
  // pages must be granted too.
  bool check_application_commands = false;
};

}  // namespace shell
