/*
 * Builds permission manifests from command lists: rule_name derives each rule's name, make_rule
 * fills one rule, and make_group_manifest pairs the rules with a default set of allow rules;
 * make_umbrella_manifest carries only a default set.
 */
#include "shell/acl/manifest.hpp"

#include <algorithm>
#include <utility>

namespace shell {

std::string rule_name(std::string_view prefix, std::string_view command) {
  // The buffer has its final length up front; replace_copy then writes the command over the tail,
  // so "allow-" with "set_title" yields "allow-set-title".
  std::string name(prefix.size() + command.size(), '-');
  auto out = std::ranges::copy(prefix, name.begin()).out;
  std::ranges::replace_copy(command, out, '_', '-');
  return name;
}

namespace {

DefaultSet default_set(std::vector<std::string> names) {
  return DefaultSet{"default", "", std::move(names)};
}

// Exactly one of the two command lists receives the command; the other stays empty.
PermissionRule make_rule(std::string name, std::string_view command, bool allow) {
  PermissionRule rule;
  rule.identifier = std::move(name);
  (allow ? rule.allowed_commands : rule.denied_commands).emplace_back(command);
  return rule;
}

}  // namespace

PermissionManifest make_group_manifest(std::span<std::string_view const> commands,
                                       std::span<std::string_view const> default_commands) {
  std::vector<std::string> names;
  names.reserve(default_commands.size());
  for (std::string_view command : default_commands) names.push_back(rule_name(allow_prefix, command));

  PermissionManifest manifest;
  manifest.default_set = default_set(std::move(names));
  // Two commands differing only in '_' against '-' get the same rule name, and insert_or_assign
  // keeps the later rule.
  for (bool allow : {true, false}) {
    for (std::string_view command : commands) {
      std::string name = rule_name(allow ? allow_prefix : deny_prefix, command);
      std::string key = name;
      // Commands come in byte order and every allow- name sorts before every
      // deny- name, so each rule goes at the end (a wrong hint is only slower).
      manifest.rules.insert_or_assign(manifest.rules.end(), std::move(key),
                                      make_rule(std::move(name), command, allow));
    }
  }
  return manifest;
}

PermissionManifest make_umbrella_manifest(std::vector<std::string> set_names) {
  PermissionManifest manifest;
  manifest.default_set = default_set(std::move(set_names));
  return manifest;
}

}  // namespace shell
