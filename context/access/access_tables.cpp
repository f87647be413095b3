/*
 * Builds the permission data behind the command authority from constant tables. Each group lists
 * its commands and the subset its default set allows, and the umbrella "core" names the groups'
 * default sets. build_manifest_table turns the tables into manifests. build_resolved_access walks
 * from "core" through each named set to its allow rules and their commands, giving one grant per
 * "plugin:<group>|<command>" key. build_command_authority runs the two in that order and hands
 * both results to the authority.
 */
#include "context/access/access_tables.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/fatal_positions.hpp"
#include "shell/core/fatal.hpp"

namespace orv {
namespace {

using Names = std::span<std::string_view const>;

// One command group: its commands in byte order, and the commands whose allow
// rules make up its default set, in the set's own order. The rule names
// follow from the command names.
struct GroupTable {
  // The manifest's key in the table, such as "core:app" or "log".
  std::string_view key;
  // Strictly ascending, which tables_in_order enforces so that binary_search on it is valid.
  Names commands;
  // Each entry must also appear in commands.
  Names defaults;
};

// Sorts before every group key, because a prefix sorts before its extensions ("core" <
// "core:app"). This lets the umbrella go in first and every group after it.
constexpr std::string_view umbrella_key = "core";
// Stripped from a manifest key to give the group part of a grant key: "core:window" becomes
// "window", as in "plugin:window|title".
constexpr std::string_view group_key_prefix = "core:";
// A set reference is a manifest key plus this suffix, such as "core:path:default". References that
// lack it are skipped when grants are resolved.
constexpr std::string_view set_reference_suffix = ":default";
// The one window label every grant admits. It matches the label of the main window in
// build_context.cpp.
constexpr std::string_view granted_window = "main";

// Fifteen commands, eight of them defaults, so seven, such as "app_hide", get no grant.
constexpr std::array<std::string_view, 15> app_commands{
    "app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
    "identifier", "name", "register_listener", "remove_data_store", "remove_listener", "set_app_theme",
    "set_dock_visibility", "supports_multiple_windows", "toolkit_version", "version"};
// Listed in the set's own order, not byte order. The resolved keys are sorted afterwards, so this
// order does not change the grants.
constexpr std::array<std::string_view, 8> app_defaults{
    "version", "name", "toolkit_version", "identifier", "bundle_type", "register_listener", "remove_listener",
    "supports_multiple_windows"};

constexpr std::array<std::string_view, 4> event_commands{"emit", "emit_to", "listen", "unlisten"};
constexpr std::array<std::string_view, 4> event_defaults{"listen", "unlisten", "emit", "emit_to"};

constexpr std::array<std::string_view, 5> image_commands{"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::array<std::string_view, 5> image_defaults{"new", "from_bytes", "from_path", "rgba", "size"};

constexpr std::array<std::string_view, 22> menu_commands{
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
    "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
    "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
    "text"};
constexpr std::array<std::string_view, 22> menu_defaults{
    "new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
    "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
    "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"};

constexpr std::array<std::string_view, 8> path_commands{
    "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"};
constexpr std::array<std::string_view, 8> path_defaults{
    "resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"};

constexpr std::array<std::string_view, 1> resources_commands{"close"};
constexpr std::array<std::string_view, 1> resources_defaults{"close"};

constexpr std::array<std::string_view, 12> tray_commands{
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
    "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"};
constexpr std::array<std::string_view, 12> tray_defaults{
    "new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
    "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"};

// Only four of these eighteen are defaults, so most webview commands get no grant.
constexpr std::array<std::string_view, 18> webview_commands{
    "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
    "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize", "set_webview_background_color",
    "set_webview_focus", "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
    "webview_hide", "webview_position", "webview_show", "webview_size"};
constexpr std::array<std::string_view, 4> webview_defaults{
    "get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"};

// 78 commands, of which the 28 defaults below are granted. "close" is not among them.
constexpr std::array<std::string_view, 78> window_commands{
    "activity_name", "available_monitors", "center", "close", "create", "current_monitor", "cursor_position",
    "destroy", "get_all_windows", "hide", "inner_position", "inner_size", "internal_toggle_maximize",
    "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
    "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize",
    "minimize", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
    "request_user_attention", "scale_factor", "scene_identifier", "set_always_on_bottom", "set_always_on_top",
    "set_background_color", "set_badge_count", "set_badge_label", "set_closable", "set_content_protected",
    "set_cursor_grab", "set_cursor_icon", "set_cursor_position", "set_cursor_visible", "set_decorations",
    "set_effects", "set_enabled", "set_focus", "set_focusable", "set_fullscreen", "set_icon",
    "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size", "set_minimizable",
    "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable", "set_shadow",
    "set_simple_fullscreen", "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
    "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging",
    "theme", "title", "toggle_maximize", "unmaximize", "unminimize"};
constexpr std::array<std::string_view, 28> window_defaults{
    "get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
    "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
    "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
    "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme",
    "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize"};

// "log" is not named by the umbrella's default sets, so its manifest is built, but no grant is
// ever resolved from it.
constexpr std::array<std::string_view, 1> log_commands{"log"};
constexpr std::array<std::string_view, 1> log_defaults{"log"};

// The default sets that "core" names, in its own order.
constexpr std::array<std::string_view, 9> umbrella_defaults{
    "core:path", "core:event", "core:window", "core:webview", "core:app",
    "core:image", "core:resources", "core:menu", "core:tray"};

// In key order, which is also the order of building.
constexpr std::array<GroupTable, 10> group_tables{{
    {"core:app", app_commands, app_defaults},
    {"core:event", event_commands, event_defaults},
    {"core:image", image_commands, image_defaults},
    {"core:menu", menu_commands, menu_defaults},
    {"core:path", path_commands, path_defaults},
    {"core:resources", resources_commands, resources_defaults},
    {"core:tray", tray_commands, tray_defaults},
    {"core:webview", webview_commands, webview_defaults},
    {"core:window", window_commands, window_defaults},
    {"log", log_commands, log_defaults},
}};

// The construction rule relies on byte order of the commands and of the
// table keys; a slip in the data above fails the build, not a test.
constexpr bool tables_in_order() {
  // Ascending keys let build_manifest_table append each group with an end hint.
  if (!std::ranges::is_sorted(group_tables, {}, &GroupTable::key)) return false;
  // The umbrella is inserted before the groups, so it must sort before the first of them.
  if (!(umbrella_key < group_tables.front().key)) return false;
  for (GroupTable const& table : group_tables) {
    // Sorted with no adjacent duplicates means strictly ascending, which the binary_search below
    // requires.
    if (!std::ranges::is_sorted(table.commands)) return false;
    if (std::ranges::adjacent_find(table.commands) != table.commands.end()) return false;
    for (std::string_view command : table.defaults) {
      // A default missing from the commands would allow a command the group does not have.
      if (!std::ranges::binary_search(table.commands, command)) return false;
    }
  }
  return true;
}
static_assert(tables_in_order());

}  // namespace

// The umbrella goes in first, then each group in table order. The end hint is correct only because
// the group keys ascend and all follow "core".
shell::ManifestTable build_manifest_table() {
  shell::ManifestTable table;
  std::vector<std::string> set_names;
  set_names.reserve(umbrella_defaults.size());
  for (std::string_view group : umbrella_defaults) {
    // For example, "core:path" becomes "core:path:default".
    set_names.push_back(std::string(group) + std::string(set_reference_suffix));
  }
  table.emplace(std::string(umbrella_key), shell::make_umbrella_manifest(std::move(set_names)));
  for (GroupTable const& group : group_tables) {
    table.emplace_hint(table.end(), std::string(group.key), shell::make_group_manifest(group.commands, group.defaults));
  }
  return table;
}

shell::ResolvedAccess build_resolved_access(shell::ManifestTable const& manifests) {
  // Every command whose allow rule a set named by "core" lists, keyed as
  // "plugin:<group>|<command>", collected first so the table is filled in
  // ascending key order.
  std::vector<std::string> keys;
  // If "core" is absent or has no default set, keys stays empty and the access holds no grants.
  if (auto umbrella = manifests.find(umbrella_key); umbrella != manifests.end() && umbrella->second.default_set) {
    for (std::string_view reference : umbrella->second.default_set->rule_names) {
      if (!reference.ends_with(set_reference_suffix)) continue;
      // Drops the suffix: "core:window:default" becomes "core:window".
      std::string_view const manifest_key = reference.substr(0, reference.size() - set_reference_suffix.size());
      auto manifest = manifests.find(manifest_key);
      // A reference to a missing manifest, or to one without a default set, is skipped rather than
      // treated as an error.
      if (manifest == manifests.end() || !manifest->second.default_set) continue;
      std::string_view group = manifest_key;
      // A key without the prefix is used as the group part unchanged.
      if (group.starts_with(group_key_prefix)) group.remove_prefix(group_key_prefix.size());
      for (std::string const& rule_name : manifest->second.default_set->rule_names) {
        auto rule = manifest->second.rules.find(rule_name);
        // A rule name with no rule in the manifest contributes nothing.
        if (rule == manifest->second.rules.end()) continue;
        for (std::string const& command : rule->second.allowed_commands) {
          std::string key = "plugin:";
          key += group;
          key += '|';
          key += command;
          keys.push_back(std::move(key));
        }
      }
    }
  }
  // Sorting and then erasing the tail left by unique keeps one key for a command reached more than
  // once. It also makes the keys ascend, as the hinted inserts below need.
  std::ranges::sort(keys);
  auto const duplicates = std::ranges::unique(keys);
  keys.erase(duplicates.begin(), duplicates.end());

  shell::ResolvedAccess access;
  for (std::string& key : keys) {
    shell::CommandGrant grant;
    // Only the application's own pages are admitted, so the same key from a remote page is
    // refused.
    grant.call_origin = shell::CallOrigin::local();
    // Each grant compiles its own pattern. A failed compile is a fatal stop at context_stop_pos,
    // not a returned error.
    grant.window_patterns.push_back(shell::unwrap(shell::GlobPattern::compile(granted_window), context_stop_pos));
    std::vector<shell::CommandGrant> list;
    list.push_back(std::move(grant));
    // The keys are unique and ascending, so each one lands at the end and the hint always fits.
    // The moved-from key is not used again.
    access.grants.insert_or_assign(access.grants.end(), std::move(key), std::move(list));
  }
  return access;
}

shell::CommandAuthority build_command_authority() {
  // Manifests come first because the grants are resolved from them. Both are then moved into the
  // authority.
  shell::ManifestTable manifests = build_manifest_table();
  shell::ResolvedAccess access = build_resolved_access(manifests);
  return shell::CommandAuthority::construct(std::move(manifests), std::move(access));
}

}  // namespace orv
