#pragma once

// Permission manifests: the access-control vocabulary of one command group.
// Each command has one rule that allows it and one that denies it; the
// manifest's default set names some of the allow rules. The decision for a
// call is made on the resolved grants (grant.hpp); manifests are kept with
// the authority as the vocabulary those grants agree with.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell {

struct PermissionRule {
  std::string identifier;                  // equal to the rule's key
  std::optional<std::string> description;  // absent in every built-in rule
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
  std::optional<std::vector<std::uint8_t>> platforms;
  std::optional<std::uint64_t> version;  // positive when present
};

// A named list of rule names, in the set's own order. A manifest's default
// set has the identifier "default" and the empty description.
struct DefaultSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> rule_names;
};

using RuleMap = std::map<std::string, PermissionRule, std::less<>>;
using PermissionSetMap = std::map<std::string, DefaultSet, std::less<>>;

struct PermissionManifest {
  std::optional<DefaultSet> default_set;
  RuleMap rules;
  PermissionSetMap named_sets;
  std::optional<nlohmann::json> attached;
};

// Keyed by manifest key ("core", "core:app", ...), in byte order.
using ManifestTable = std::map<std::string, PermissionManifest, std::less<>>;

inline constexpr std::string_view allow_prefix = "allow-";
inline constexpr std::string_view deny_prefix = "deny-";

// "allow-"/"deny-" followed by the command with every '_' turned into '-'.
std::string rule_name(std::string_view prefix, std::string_view command);

// Builds a group manifest by the one construction rule: for every command
// (given in byte order) an allow rule, then for every command a deny rule;
// the default set lists the allow rules of `default_commands` in that order.
PermissionManifest make_group_manifest(std::span<std::string_view const> commands,
                                       std::span<std::string_view const> default_commands);

// A manifest without rules whose default set names other sets verbatim.
PermissionManifest make_umbrella_manifest(std::vector<std::string> set_names);

}  // namespace shell
