/*
 * Registers the path group's commands on a CommandGroup. Each handler reads its arguments from
 * call.args and answers with the matching helper from path.hpp, converted to JSON. Every argument
 * reader yields a Result, and a failed one is returned unchanged through std::unexpected before
 * any helper runs. Errors name the command with a literal string, and on_path carries that name
 * into the handler it builds.
 */
#include "shell/groups/path_commands.hpp"

#include <glib.h>

#include "shell/bridge/app_state.hpp"
#include "shell/groups/args.hpp"
#include "shell/groups/path.hpp"

namespace shell::groups {
namespace {

using nlohmann::json;

// A command of one `path` text answered by a pure function.
template <class F>
bridge::CommandHandler on_path(std::string_view command, F function) {
  // command is a string_view captured by value; every caller passes a string literal, so the text
  // it views lives for the whole program.
  return [command, function](bridge::CallContext& call) -> Result<json> {
    auto path = string_field(call.args, command, "path");
    if (!path) return std::unexpected(path.error());
    return json(function(*path));
  };
}

std::string current_directory() {
  // g_get_current_dir returns newly allocated text, which is copied into out before g_free
  // releases it.
  char* folder = g_get_current_dir();
  std::string out = folder;
  g_free(folder);
  return out;
}

}  // namespace

void add_path_commands(bridge::CommandGroup& group) {
  group.add("resolve_directory", [](bridge::CallContext& call) -> Result<json> {
    auto it = call.args.find("directory");
    // A missing key is caught here; a present value of the wrong kind is rejected by
    // decode_base_directory with the same wording.
    if (it == call.args.end()) return invalid_arg("resolve_directory", "directory", "a base directory number (1 to 23) or name");
    auto directory = decode_base_directory(*it, "resolve_directory");
    if (!directory) return std::unexpected(directory.error());
    auto path = optional_string_field(call.args, "resolve_directory", "path");
    if (!path) return std::unexpected(path.error());
    auto base = resolve_base_directory(*directory, system_directory_sources(call.app.info.identifier));
    if (!base) return std::unexpected(base.error());
    // The path is an optional inside a Result: *path is the optional and **path the text. An
    // absent or empty path answers the base unchanged.
    if (!*path || (*path)->empty()) return json(*base);
    // Joined as text: an absolute path is put below the base rather than
    // replacing it, and ".." steps up as it does in any path (nothing is
    // opened here; the page gets a path to use as it would any other).
    return json(join_paths({*base, **path}));
  });
  group.add("resolve", [](bridge::CallContext& call) -> Result<json> {
    auto paths = strings_field(call.args, "resolve", "paths");
    if (!paths) return std::unexpected(paths.error());
    return json(resolve_paths(*paths, current_directory()));
  });
  group.add("join", [](bridge::CallContext& call) -> Result<json> {
    auto paths = strings_field(call.args, "join", "paths");
    if (!paths) return std::unexpected(paths.error());
    return json(join_paths(*paths));
  });
  group.add("normalize", on_path("normalize", [](std::string const& p) { return normalize_path(p); }));
  group.add("dirname", on_path("dirname", [](std::string const& p) { return path_dirname(p); }));
  group.add("extname", on_path("extname", [](std::string const& p) { return path_extname(p); }));
  group.add("is_absolute", on_path("is_absolute", [](std::string const& p) { return path_is_absolute(p); }));
  group.add("basename", [](bridge::CallContext& call) -> Result<json> {
    auto path = string_field(call.args, "basename", "path");
    if (!path) return std::unexpected(path.error());
    auto ext = optional_string_field(call.args, "basename", "ext");
    if (!ext) return std::unexpected(ext.error());
    // Only a present ext is passed on as a view; with no ext no suffix is stripped.
    return json(path_basename(*path, *ext ? std::optional<std::string_view>(**ext) : std::nullopt));
  });
}

}  // namespace shell::groups
