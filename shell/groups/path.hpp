#pragma once

// The path group: POSIX path helpers on text only (nothing is looked up on
// disk), and the base directories it resolves; every command answers at
// once, without the toolkit. What each helper makes of a path:
//
//   normalize   "" -> "."; repeated '/' and "." parts go; ".." takes away
//               the part before it ("/.." is "/", a leading ".." of a
//               relative path stays); a trailing '/' goes (but "/" stays)
//   join        the non-empty parts joined by '/', then normalized; "." for none
//   resolve     from the last part back to the first absolute one, put in
//               front of the current directory when none is, then normalized
//   dirname     POSIX dirname: "" and "a" -> ".", "/" and "/a" -> "/",
//               "a/b/" -> "a"
//   basename    the last part, trailing '/' ignored ("" for "" and "/"); with
//               ext, the name without that ending unless the name is only it
//   extname     from the name's last '.', "" when there is none or it starts
//               the name (".hidden"); "a." -> "."
//   is_absolute starts with '/'

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge/registry.hpp"
#include "shell/core/error.hpp"

namespace shell::groups {

std::string normalize_path(std::string_view path);
std::string join_paths(std::vector<std::string> const& parts);
std::string resolve_paths(std::vector<std::string> const& parts, std::string_view current_directory);
std::string path_dirname(std::string_view path);
std::string path_basename(std::string_view path, std::optional<std::string_view> ext = std::nullopt);
std::string path_extname(std::string_view path);
bool path_is_absolute(std::string_view path);

// The base directories of "resolve_directory", by number or by name.
enum class BaseDirectory {
  app_config = 1,   // <config>/<identifier>
  app_data,         // <data>/<identifier>
  app_local_data,   // <data>/<identifier>
  app_cache,        // <cache>/<identifier>
  app_log,          // <data>/<identifier>/logs
  home,             // the home folder
  config,           // XDG config home
  data,             // XDG data home
  local_data,       // XDG data home
  cache,            // XDG cache home
  desktop,          // XDG user folders, as xdg-user-dirs sets them
  document,
  download,
  picture,
  public_share,
  video,
  audio,
  template_dir,
  font,             // <data>/fonts
  runtime,          // XDG_RUNTIME_DIR, when set
  temp,             // the temporary folder
  resource,         // the running executable's folder
  executable,       // the running executable's folder
};

struct BaseDirectoryName {
  BaseDirectory directory;
  std::string_view name;
};
// Number and name of each, in number order ("AppConfig" = 1 ... "Executable" = 23).
extern const BaseDirectoryName base_directory_names[23];

// A number or one of the names above; anything else is an error.
Result<BaseDirectory> decode_base_directory(nlohmann::json const& value, std::string_view command);

// What the base directories are made of; empty where the system has none.
struct DirectorySources {
  std::string identifier;
  std::string home, config, data, cache, runtime, temp, executable_folder;
  std::map<BaseDirectory, std::string> user_folders;  // desktop ... template_dir
};
DirectorySources system_directory_sources(std::string identifier);

// "unknown path" when the system has no such folder.
Result<std::string> resolve_base_directory(BaseDirectory directory, DirectorySources const& sources);

void add_path_commands(bridge::CommandGroup& group);

}  // namespace shell::groups
