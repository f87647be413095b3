/*
 * Tests the access tables that orv builds. The command authority holds one permission manifest per
 * group, with an allow rule and a deny rule for each command. It also holds grants keyed
 * "plugin:<group>|<command>", which come from the default sets that the core manifest lists. The
 * tests check counts, key order and naming, and that every grant is local to the "main" window.
 * The last test edits a fresh manifest table and rebuilds the grants from it.
 */
#include "context/access/access_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Built on the first call and shared by every test after that, so the tables are built once per
// process; it is const, so no test can change it.
shell::CommandAuthority const& authority() {
  static shell::CommandAuthority const built = orv::build_command_authority();
  return built;
}

// Collects keys in the map's own iteration order, so comparing with a listed vector also checks
// that order.
Names keys_of(auto const& map) {
  Names keys;
  for (auto const& [key, value] : map) keys.push_back(key);
  return keys;
}

// Skips the 7 characters of "plugin:" and stops before '|', so "plugin:app|name" gives "app";
// every key must have that prefix.
std::string group_of(std::string const& key) { return key.substr(7, key.find('|') - 7); }

// Everything after the first '|', so "plugin:app|name" gives "name".
std::string command_of(std::string const& key) { return key.substr(key.find('|') + 1); }

TEST(Manifests, KeysRulesAndCounts) {
  auto const& manifests = authority().manifests();
  EXPECT_EQ(keys_of(manifests), (Names{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                                       "core:resources", "core:tray", "core:webview", "core:window", "log"}));
  std::map<std::string, std::size_t> const commands{
      {"core", 0},      {"core:app", 15},      {"core:event", 4}, {"core:image", 5},    {"core:menu", 22},
      {"core:path", 8}, {"core:resources", 1}, {"core:tray", 12}, {"core:webview", 18}, {"core:window", 78},
      {"log", 1}};
  std::size_t total = 0;
  for (auto const& [key, manifest] : manifests) {
    // Each command adds one allow and one deny rule, so a group has twice its command count. core
    // has no commands of its own; its default set only names other groups' sets.
    EXPECT_EQ(manifest.rules.size(), 2 * commands.at(key)) << key;
    EXPECT_TRUE(manifest.named_sets.empty()) << key;
    EXPECT_FALSE(manifest.attached) << key;
    ASSERT_TRUE(manifest.default_set) << key;
    EXPECT_EQ(manifest.default_set->identifier, "default");
    EXPECT_EQ(manifest.default_set->description, "");
    total += manifest.rules.size();
  }
  // The commands total 164 across all groups, and doubling that gives 328 rules.
  EXPECT_EQ(total, 328u);
}

// Every rule names one command, the map holds all allow rules in command
// order then all deny rules in the same order, and the names follow the
// commands with '_' turned into '-'.
TEST(Manifests, EveryRuleFollowsTheConstructionRule) {
  for (auto const& [key, manifest] : authority().manifests()) {
    std::vector<std::string> allowed;
    std::vector<std::string> denied;
    std::size_t index = 0;
    // A rule whose index is below half is an allow rule. With 2n rules, this splits them into n
    // allows and n denies.
    std::size_t const half = manifest.rules.size() / 2;
    for (auto const& [name, rule] : manifest.rules) {
      bool const allow = index++ < half;
      EXPECT_EQ(rule.identifier, name);
      EXPECT_FALSE(rule.description);
      EXPECT_FALSE(rule.scope_allow || rule.scope_deny || rule.platforms || rule.version) << name;
      auto const& own = allow ? rule.allowed_commands : rule.denied_commands;
      auto const& other = allow ? rule.denied_commands : rule.allowed_commands;
      ASSERT_EQ(own.size(), 1u) << key << " " << name;
      EXPECT_TRUE(other.empty()) << key << " " << name;
      // Command names use only lower-case letters and '_', so turning '_' into '-' is the only
      // change needed to form a rule name.
      EXPECT_EQ(own.front().find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string::npos);
      std::string expected = own.front();
      for (char& c : expected) c = c == '_' ? '-' : c;
      // For example, the command fetch_data_store_identifiers gives
      // allow-fetch-data-store-identifiers and deny-fetch-data-store-identifiers, which the lines
      // below look up.
      EXPECT_EQ(name, (allow ? "allow-" : "deny-") + expected);
      (allow ? allowed : denied).push_back(own.front());
    }
    // Both halves must list the same commands in sorted order, so the rule map puts every allow-
    // name before every deny- name.
    EXPECT_EQ(allowed, denied) << key;
    EXPECT_TRUE(std::ranges::is_sorted(allowed)) << key;
  }
  auto const& app = authority().manifests().at("core:app").rules;
  EXPECT_TRUE(app.contains("allow-fetch-data-store-identifiers"));
  EXPECT_TRUE(app.contains("deny-fetch-data-store-identifiers"));
  EXPECT_EQ(keys_of(authority().manifests().at("core:resources").rules), (Names{"allow-close", "deny-close"}));
}

TEST(Manifests, DefaultSetsKeepTheirOwnOrder) {
  auto const& manifests = authority().manifests();
  // Returns a copy of the group's default rule names; the set must exist, which the first test
  // asserts.
  auto set = [&](std::string const& key) { return manifests.at(key).default_set->rule_names; };
  // core's set names other groups' default sets as "<group>:default", in its own order rather than
  // the manifests' sorted key order.
  EXPECT_EQ(set("core"), (Names{"core:path:default", "core:event:default", "core:window:default",
                                "core:webview:default", "core:app:default", "core:image:default",
                                "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(set("core:app"),
            (Names{"allow-version", "allow-name", "allow-toolkit-version", "allow-identifier", "allow-bundle-type",
                   "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows"}));
  EXPECT_EQ(set("core:webview"), (Names{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                                        "allow-internal-toggle-devtools"}));
  EXPECT_EQ(set("core:path"), (Names{"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
                                     "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}));
  EXPECT_EQ(set("log"), (Names{"allow-log"}));
  Names const window = set("core:window");
  ASSERT_EQ(window.size(), 28u);
  EXPECT_EQ(window.front(), "allow-get-all-windows");
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
  for (auto const& [key, manifest] : manifests) {
    // core is skipped because its entries name other sets, not rules of its own.
    if (key == "core") continue;
    for (auto const& name : manifest.default_set->rule_names) {
      EXPECT_TRUE(name.starts_with("allow-") && manifest.rules.contains(name)) << key << " " << name;
    }
  }
}

TEST(Grants, KeysFollowTheNamedDefaultSets) {
  auto const& grants = authority().grants();
  Names const keys = keys_of(grants);
  // 92 is the sum of the sizes of the default sets that core lists: 8+4+5+22+8+1+12+4+28. log has
  // a default set, but core does not list it, so log adds no grants.
  ASSERT_EQ(keys.size(), 92u);
  EXPECT_EQ(keys.front(), "plugin:app|bundle_type");
  EXPECT_EQ(keys.back(), "plugin:window|title");

  std::map<std::string, std::size_t> per_group;
  for (auto const& key : keys) ++per_group[group_of(key)];
  // Each group's grant count equals the size of its default set; window has 78 commands but only
  // 28 defaults.
  EXPECT_EQ(per_group, (std::map<std::string, std::size_t>{{"app", 8},
                                                           {"event", 4},
                                                           {"image", 5},
                                                           {"menu", 22},
                                                           {"path", 8},
                                                           {"resources", 1},
                                                           {"tray", 12},
                                                           {"webview", 4},
                                                           {"window", 28}}));

  // True when second comes directly after first in the grant map's iteration order.
  auto adjacent = [&](std::string const& first, std::string const& second) {
    auto it = grants.find(first);
    return it != grants.end() && std::next(it) != grants.end() && std::next(it)->first == second;
  };
  // These pairs pin a byte-wise key order: a prefix sorts before its extensions, and '_' sorts
  // before lower-case letters, so "window_" comes before "windows".
  EXPECT_TRUE(adjacent("plugin:path|resolve", "plugin:path|resolve_directory"));
  EXPECT_TRUE(adjacent("plugin:menu|set_as_window_menu", "plugin:menu|set_as_windows_menu_for_nsapp"));
  EXPECT_TRUE(adjacent("plugin:app|supports_multiple_windows", "plugin:app|toolkit_version"));
  EXPECT_TRUE(adjacent("plugin:app|toolkit_version", "plugin:app|version"));

  Names app;
  Names webview;
  for (auto const& key : keys) {
    if (group_of(key) == "app") app.push_back(command_of(key));
    if (group_of(key) == "webview") webview.push_back(command_of(key));
    EXPECT_GE(key.size(), 15u);
    EXPECT_LE(key.size(), 41u);
  }
  // Grant keys keep the command spelling with '_' and come out sorted, unlike app's default set,
  // which lists version first.
  EXPECT_EQ(app, (Names{"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                        "supports_multiple_windows", "toolkit_version", "version"}));
  EXPECT_EQ(webview, (Names{"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}));

  // None of these is in a default set that core reaches, so none gets a grant; the last test shows
  // close and log appearing once their sets include them.
  for (const char* absent : {"plugin:window|close", "plugin:app|app_hide", "plugin:log|log", "plugin:window|start_dragging"}) {
    EXPECT_FALSE(grants.contains(absent)) << absent;
  }
}

TEST(Grants, EveryGrantIsLocalInTheMainWindow) {
  for (auto const& [key, list] : authority().grants()) {
    // Each key maps to a list of grants; every list built here holds exactly one.
    ASSERT_EQ(list.size(), 1u) << key;
    auto const& grant = list.front();
    EXPECT_TRUE(grant.call_origin.is_local()) << key;
    ASSERT_EQ(grant.window_patterns.size(), 1u) << key;
    EXPECT_EQ(grant.window_patterns.front().text(), "main");
    EXPECT_TRUE(grant.webview_patterns.empty()) << key;
    EXPECT_FALSE(grant.scope_id) << key;
  }
  EXPECT_TRUE(authority().denials().empty());
  EXPECT_TRUE(authority().command_scopes().empty());
  EXPECT_TRUE(authority().global_scopes().empty());
  EXPECT_TRUE(authority().command_scope_cache().empty());
  EXPECT_TRUE(authority().global_scope_cache().entries.empty());
  // No denials, scopes or scope caches are built, and application commands are not checked.
  EXPECT_FALSE(authority().check_application_commands());
}

// The grant table is computed from the manifests: a group whose default set
// changes changes the grants with it.
TEST(Grants, FollowAnEditedDefaultSet) {
  // Builds a fresh manifest table, so the edits below leave the shared authority untouched.
  shell::ManifestTable manifests = orv::build_manifest_table();
  manifests.at("core:window").default_set->rule_names.push_back("allow-close");
  // Adding log:default to core's list brings in log's single rule. Together with close this gives
  // 92 + 1 + 1 = 94 grants.
  manifests.at("core").default_set->rule_names.push_back("log:default");
  shell::ResolvedAccess access = orv::build_resolved_access(manifests);
  EXPECT_EQ(access.grants.size(), 94u);
  EXPECT_TRUE(access.grants.contains("plugin:window|close"));
  EXPECT_TRUE(access.grants.contains("plugin:log|log"));
}

}  // namespace
