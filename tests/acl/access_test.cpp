/*
 * Checks the decisions of the command access gate against a table of cases. Two kinds of gate are
 * used: the system's own, built from orv::build_command_authority, and a hand-built one with
 * denials, remote call origins, web-view patterns and several grants per key. Each gate is built
 * once and kept in a function-local static. Each Case names a gate, key, page, window and web
 * view, and gives either the expected window patterns or the expected error text; expect_case runs
 * the check and compares. The last two tests call CommandAuthority directly for refusal reasons
 * and the scope cache.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "context/access/access_tables.hpp"
#include "shell/acl/access_check.hpp"

namespace {

using shell::AccessGate;
using shell::CallOrigin;
using shell::CommandGrant;
using shell::PageOrigin;

// Used only with the fixed literals in this file, so the compile result is unwrapped without a
// check.
shell::GlobPattern glob(const char* text) { return *shell::GlobPattern::compile(text); }

// An empty webviews list gives a grant that admits by window label alone; an empty windows list,
// as in the remote denial, gives a grant with no window patterns at all.
CommandGrant grant(CallOrigin origin, std::vector<const char*> windows, std::vector<const char*> webviews = {}) {
  CommandGrant g;
  g.call_origin = std::move(origin);
  for (auto* w : windows) g.window_patterns.push_back(glob(w));
  for (auto* w : webviews) g.webview_patterns.push_back(glob(w));
  return g;
}

CallOrigin remote(const char* pattern) { return *CallOrigin::remote(pattern); }

// A small authority that exercises what this system's own tables leave
// empty: denials, remote call origins, web-view patterns, several grants.
AccessGate const& custom_gate(bool check_application_commands) {
  // Both custom gates share this one table and differ only in check_application_commands.
  auto build = [](bool flag) {
    shell::ResolvedAccess access;
    // The denial names a different window than the grant, yet the cases expect window main to be
    // refused, so a local denial applies to the key as a whole.
    access.grants["plugin:x|denied_local"].push_back(grant(CallOrigin::local(), {"main"}));
    access.denials["plugin:x|denied_local"].push_back(grant(CallOrigin::local(), {"elsewhere"}));
    access.grants["plugin:x|denied_remote"].push_back(grant(CallOrigin::local(), {"main"}));
    // A denial with a remote call origin: local pages still pass this key, and only a page from
    // that origin is refused.
    access.denials["plugin:x|denied_remote"].push_back(grant(remote("https://evil.example"), {}));
    access.grants["plugin:x|remote"].push_back(grant(remote("https://app.example"), {"*"}));
    access.grants["plugin:x|webview"].push_back(grant(CallOrigin::local(), {"main"}, {"side-*"}));
    access.grants["plugin:x|several"].push_back(grant(CallOrigin::local(), {"a"}));
    access.grants["plugin:x|several"].push_back(grant(CallOrigin::local(), {"b"}));
    // The pattern ? matches any one-character label, so window c is admitted by it alone and cc by
    // none of the three grants.
    access.grants["plugin:x|several"].push_back(grant(CallOrigin::local(), {"?"}));
    // This key lacks the plugin: prefix, so it is checked only when the flag is on.
    access.grants["app_command"].push_back(grant(CallOrigin::local(), {"main"}));
    access.check_application_commands = flag;
    return shell::CommandAuthority::construct({}, std::move(access));
  };
  // Built on first use and kept for the whole process, so the returned references stay valid
  // across tests.
  static AccessGate const off(build(false));
  static AccessGate const on(build(true));
  return check_application_commands ? on : off;
}

AccessGate const& system_gate() {
  static AccessGate const gate(orv::build_command_authority());
  return gate;
}

// A null address stands for the application's own page; any other address is parsed as a URL and
// unwrapped.
PageOrigin page(const char* address) {
  if (address == nullptr) return PageOrigin::local();
  return PageOrigin::remote(*shell::Url::parse(address));
}

enum class Gate { system, custom, custom_flag_on };

// When granted is nullopt the case expects a refusal, and error holds the exact message.
struct Case {
  Gate gate;
  std::string key;
  const char* remote_address;  // nullptr: the application's own page
  const char* window;
  const char* webview;
  // Expected: the window patterns of the admitting grants, or the error text.
  std::optional<std::vector<std::string>> granted;
  std::string error;
};

Case granted(Gate g, std::string key, const char* address, const char* window, const char* webview,
             std::vector<std::string> patterns) {
  return {g, std::move(key), address, window, webview, std::move(patterns), ""};
}

// For key plugin:log|log the expected message is Command plugin:log|log not allowed by ACL.
Case refused(Gate g, std::string key, const char* address, const char* window, const char* webview) {
  std::string error = "Command " + key + " not allowed by ACL";
  return {g, std::move(key), address, window, webview, std::nullopt, std::move(error)};
}

// Unchecked keys on a local page still come back as an access-kind error, worded Command <key> not
// found; the web view is fixed to main.
Case not_found(Gate g, std::string key, const char* address, const char* window) {
  std::string error = "Command " + key + " not found";
  return {g, std::move(key), address, window, "main", std::nullopt, std::move(error)};
}

// For a grant, the window patterns of all admitting grants are flattened in list order:
// plugin:x|several from window b gives b and ?, since a does not match.
void expect_case(Case const& c) {
  AccessGate const& gate = c.gate == Gate::system ? system_gate() : custom_gate(c.gate == Gate::custom_flag_on);
  std::string const where = c.key + " from " + (c.remote_address ? c.remote_address : "local") + " window '" +
                            c.window + "' webview '" + c.webview + "'";
  auto outcome = gate.check(c.key, page(c.remote_address), c.window, c.webview);
  if (c.granted) {
    // ASSERT returns only from this helper, so a failed case stops before outcome->grants is read
    // while the remaining cases still run.
    ASSERT_TRUE(outcome) << where << ": " << outcome.error().message;
    std::vector<std::string> patterns;
    for (auto const& g : outcome->grants) {
      for (auto const& p : g.window_patterns) patterns.emplace_back(p.text());
    }
    EXPECT_EQ(patterns, *c.granted) << where;
  } else {
    ASSERT_FALSE(outcome) << where;
    EXPECT_EQ(outcome.error().kind, shell::ErrorKind::access) << where;
    EXPECT_EQ(outcome.error().message, c.error) << where;
  }
}

constexpr const char* remote_page = "https://elsewhere.example/admin";

TEST(AccessCheck, Decisions) {
  using enum Gate;
  // Matching is exact and case-sensitive. A trailing space makes the key unknown and refused, but
  // a leading space removes the plugin: prefix, so that key is treated as unprefixed and reported
  // as not found.
  std::vector<Case> const cases = {
      // Exact keys, exact window label, any web-view label.
      granted(system, "plugin:window|title", nullptr, "main", "main", {"main"}),
      granted(system, "plugin:window|title", nullptr, "main", "", {"main"}),
      granted(system, "plugin:window|title", nullptr, "main", "anything/at.all", {"main"}),
      granted(system, "plugin:window|internal_toggle_maximize", nullptr, "main", "main", {"main"}),
      granted(system, "plugin:tray|new", nullptr, "main", "main", {"main"}),
      granted(system, "plugin:webview|internal_toggle_devtools", nullptr, "main", "main", {"main"}),
      refused(system, "plugin:window|Title", nullptr, "main", "main"),
      refused(system, "plugin:Window|title", nullptr, "main", "main"),
      refused(system, "plugin:window|title ", nullptr, "main", "main"),
      not_found(system, " plugin:window|title", nullptr, "main"),
      refused(system, "plugin:window:title", nullptr, "main", "main"),
      refused(system, "plugin:window|title", nullptr, "Main", "main"),
      refused(system, "plugin:window|title", nullptr, "main2", "main"),
      refused(system, "plugin:window|title", nullptr, "mai", "main"),
      refused(system, "plugin:window|title", nullptr, "", "main"),
      // Keys outside the default sets.
      refused(system, "plugin:window|close", nullptr, "main", "main"),
      refused(system, "plugin:window|start_dragging", nullptr, "main", "main"),
      refused(system, "plugin:app|app_hide", nullptr, "main", "main"),
      refused(system, "plugin:log|log", nullptr, "main", "main"),
      refused(system, "plugin:", nullptr, "main", "main"),
      refused(system, "", remote_page, "main", "main"),
      // Without the prefix: unchecked from the application's own pages.
      not_found(system, "window|title", nullptr, "main"),
      not_found(system, "title", nullptr, "other"),
      not_found(system, "Plugin:window|title", nullptr, "main"),
      not_found(system, "", nullptr, "main"),
      refused(system, "window|title", remote_page, "main", "main"),
      refused(system, "Plugin:window|title", remote_page, "main", "main"),
      // The fetch key passes unchecked, from anywhere.
      granted(system, std::string(shell::channel_fetch_key), nullptr, "main", "main", {}),
      granted(system, std::string(shell::channel_fetch_key), nullptr, "other", "", {}),
      granted(system, std::string(shell::channel_fetch_key), remote_page, "main", "main", {}),
      refused(system, std::string(shell::channel_fetch_key) + " ", remote_page, "main", "main"),
      // A local denial refuses even a granted key; a remote one leaves local pages alone.
      refused(custom, "plugin:x|denied_local", nullptr, "main", "main"),
      granted(custom, "plugin:x|denied_remote", nullptr, "main", "main", {"main"}),
      refused(custom, "plugin:x|denied_remote", "https://evil.example/x", "main", "main"),
      // Remote call origins match the page's origin, never a local page.
      granted(custom, "plugin:x|remote", "https://app.example/admin/page?q=1", "any", "", {"*"}),
      granted(custom, "plugin:x|remote", "https://APP.example:443/", "any", "", {"*"}),
      refused(custom, "plugin:x|remote", "http://app.example/", "any", ""),
      refused(custom, "plugin:x|remote", "https://app.example:8443/", "any", ""),
      refused(custom, "plugin:x|remote", "https://app.example.evil/", "any", ""),
      refused(custom, "plugin:x|remote", nullptr, "any", ""),
      // Web-view patterns admit on their own.
      granted(custom, "plugin:x|webview", nullptr, "other", "side-1", {"main"}),
      refused(custom, "plugin:x|webview", nullptr, "other", "side"),
      // Copies of every admitting grant, in list order.
      granted(custom, "plugin:x|several", nullptr, "b", "", {"b", "?"}),
      granted(custom, "plugin:x|several", nullptr, "c", "", {"?"}),
      refused(custom, "plugin:x|several", nullptr, "cc", ""),
      // The application-command flag makes unprefixed keys checked.
      not_found(custom, "app_command", nullptr, "main"),
      granted(custom_flag_on, "app_command", nullptr, "main", "main", {"main"}),
      refused(custom_flag_on, "app_command", nullptr, "other", "main"),
      refused(custom_flag_on, "other_command", nullptr, "main", "main"),
      granted(custom_flag_on, std::string(shell::channel_fetch_key), nullptr, "main", "main", {}),
  };
  // Cases run in table order; each one picks its gate afresh, so none depends on an earlier one.
  for (auto const& c : cases) expect_case(c);
}

// A remote page is refused for every granted key and for the same keys
// without their prefix, in the same words; the very same keys pass locally.
TEST(AccessCheck, RemotePagesAreRefusedForEveryKey) {
  // Every granted system key must have exactly the window pattern main, since the local check
  // below expects just that.
  for (auto const& [key, list] : system_gate().authority_unlocked().grants()) {
    expect_case(refused(Gate::system, key, remote_page, "main", "main"));
    expect_case(refused(Gate::system, key, "https://orv.marrowby.example/admin", "main", "main"));
    // Dropping the first seven characters removes plugin:, so plugin:window|title becomes
    // window|title, which is unchecked locally but refused from a remote page.
    expect_case(refused(Gate::system, key.substr(7), remote_page, "main", "main"));
    // The web-view label x is arbitrary; these system grants admit by window label alone.
    expect_case(granted(Gate::system, key, nullptr, "main", "x", {"main"}));
  }
}

// Refusal reasons, in the order shown: a denial wins over a grant; an unknown key has no entry; zz
// matches none of a, b and ?; and window a is admitted.
TEST(CommandAuthority, DecideGivesTheReason) {
  auto const& authority = custom_gate(false).authority_unlocked();
  auto reason = [&](const char* key, const char* window) {
    auto decision = authority.decide(key, PageOrigin::local(), window, "");
    return decision ? std::nullopt : std::optional(decision.error().reason);
  };
  using enum shell::RefusalReason;
  EXPECT_EQ(reason("plugin:x|denied_local", "main"), denied);
  EXPECT_EQ(reason("plugin:x|missing", "main"), no_entry);
  EXPECT_EQ(reason("plugin:x|several", "zz"), not_admitted);
  EXPECT_EQ(reason("plugin:x|several", "a"), std::nullopt);
}

// Scopes are inserted as 7 and then 3, yet the first cache entry is 3, so the cache is ordered by
// key, and each store starts present and empty.
TEST(CommandAuthority, ConstructMakesOneCacheStorePerScopeKey) {
  shell::ResolvedAccess access;
  access.command_scopes[7] = {};
  access.command_scopes[3] = {};
  access.check_application_commands = true;
  auto authority = shell::CommandAuthority::construct({}, std::move(access));
  ASSERT_EQ(authority.command_scope_cache().size(), 2u);
  EXPECT_EQ(authority.command_scope_cache().begin()->first, 3u);
  for (auto const& [key, store] : authority.command_scope_cache()) EXPECT_TRUE(store && store->entries.empty());
  EXPECT_TRUE(authority.check_application_commands());
}

}  // namespace
