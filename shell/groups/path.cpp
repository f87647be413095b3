/*
 * Pure text path helpers, the base-directory lookup, and the path group's bridge commands built on
 * them. normalize_path does the real work: join_paths and resolve_paths only glue parts together
 * with '/' and then hand the text to it, and resolve_base_directory uses join_paths to put the
 * identifier below an XDG folder. A base directory goes through three steps in order:
 * decode_base_directory maps a number or name to an enum value through base_directory_names,
 * system_directory_sources reads GLib and the environment into a DirectorySources, and
 * resolve_base_directory picks one field from it and rejects anything that is not absolute.
 */
#include "shell/groups/path.hpp"

#include <glib.h>

#include <cstdlib>

#include "shell/bridge/app_state.hpp"
#include "shell/core/glib_ptr.hpp"
#include "shell/bridge/args.hpp"

namespace shell::groups {
namespace {

// Empty parts are dropped, so leading, repeated and trailing slashes leave no trace: "/a//b/"
// gives {"a", "b"}. The views point into the caller's text, which must outlive the result. The
// loop runs while start <= size so the part after the last slash is taken; once no slash remains,
// slash becomes size and start becomes size + 1, which ends the loop.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// One character is always kept, so "/" and "///" both become "/" while "a//" becomes "a".
std::string_view trim_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool path_is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// Trace of "/a/./b/../../..": "." is skipped, "a" and "b" are kept, the first ".." pops "b", the
// second pops "a", and the third is dropped because the path is absolute, giving "/". The relative
// path "../a/.." keeps "..", pushes "a", then pops it, giving "..".
std::string normalize_path(std::string_view path) {
  bool absolute = path_is_absolute(path);
  std::vector<std::string_view> kept;
  for (std::string_view part : split(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." cancels only a real name, never an earlier kept "..", so "../.." stays "../..".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);
      }
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  // An empty relative result, from "", "." or "a/..", is written as "."; an absolute result
  // already holds "/".
  if (out.empty()) out = ".";
  return out;
}

// Empty parts are skipped so they add no extra '/'. A later absolute part is not special: {"a",
// "/b"} joins to "a//b" and normalizes to "a/b". No parts at all give "", which becomes ".".
std::string join_paths(std::vector<std::string> const& parts) {
  std::string joined;
  for (std::string const& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize_path(joined);
}

// Parts are prepended from last to first, stopping at the first absolute one met, so {"/x", "/y",
// "z"} gives "/y/z" and "/x" is never read. Only when no part is absolute is current_directory put
// in front.
std::string resolve_paths(std::vector<std::string> const& parts, std::string_view current_directory) {
  std::string resolved;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
    if (path_is_absolute(*it)) return normalize_path(resolved);
  }
  std::string base(current_directory);
  return normalize_path(resolved.empty() ? base : base + "/" + resolved);
}

// Trace of "a/b//c/": trimming gives "a/b//c", the last slash is at index 4, and the head "a/b/"
// loses its trailing slash to give "a/b". For "/a" the head is empty, which is answered as "/".
std::string path_dirname(std::string_view path) {
  if (path.empty()) return ".";
  path = trim_trailing_slashes(path);
  if (path == "/") return "/";
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  std::string_view head = path.substr(0, slash);
  while (head.size() > 1 && head.back() == '/') head.remove_suffix(1);
  return head.empty() ? "/" : std::string(head);
}

// An empty path stays empty after trimming, finds no slash and answers "". The ext is removed only
// when the name is strictly longer than it: "a.txt" with ".txt" gives "a", but ".txt" stays
// ".txt".
std::string path_basename(std::string_view path, std::optional<std::string_view> ext) {
  path = trim_trailing_slashes(path);
  if (path == "/") return "";
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) {
    name.remove_suffix(ext->size());
  }
  return std::string(name);
}

std::string path_extname(std::string_view path) {
  std::string name = path_basename(path);
  std::size_t dot = name.rfind('.');
  // dot == 0 rejects ".hidden" and "."; ".." needs its own test because its last dot is at index
  // 1. For example, "a.b.c" gives ".c".
  if (dot == std::string::npos || dot == 0 || name == "..") return "";
  return name.substr(dot);
}

// Entry n-1 holds number n: the numeric lookup in decode_base_directory depends on this order
// matching the enum values 1 to 23.
const BaseDirectoryName base_directory_names[23] = {
    {BaseDirectory::app_config, "AppConfig"},     {BaseDirectory::app_data, "AppData"},
    {BaseDirectory::app_local_data, "AppLocalData"}, {BaseDirectory::app_cache, "AppCache"},
    {BaseDirectory::app_log, "AppLog"},           {BaseDirectory::home, "Home"},
    {BaseDirectory::config, "Config"},            {BaseDirectory::data, "Data"},
    {BaseDirectory::local_data, "LocalData"},     {BaseDirectory::cache, "Cache"},
    {BaseDirectory::desktop, "Desktop"},          {BaseDirectory::document, "Document"},
    {BaseDirectory::download, "Download"},        {BaseDirectory::picture, "Picture"},
    {BaseDirectory::public_share, "Public"},      {BaseDirectory::video, "Video"},
    {BaseDirectory::audio, "Audio"},              {BaseDirectory::template_dir, "Template"},
    {BaseDirectory::font, "Font"},                {BaseDirectory::runtime, "Runtime"},
    {BaseDirectory::temp, "Temp"},                {BaseDirectory::resource, "Resource"},
    {BaseDirectory::executable, "Executable"},
};

// Integers 1 to 23 map by position; strings must match a name exactly, case included.
// Floating-point numbers, out-of-range integers, unknown names and every other JSON type all fall
// through to one invalid-argument error on `directory`.
Result<BaseDirectory> decode_base_directory(nlohmann::json const& value, std::string_view command) {
  constexpr std::string_view expected = "a base directory number (1 to 23) or name";
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    if (n >= 1 && n <= static_cast<std::int64_t>(std::size(base_directory_names))) {
      return base_directory_names[static_cast<std::size_t>(n - 1)].directory;
    }
  } else if (value.is_string()) {
    auto const& text = value.get_ref<std::string const&>();
    for (auto const& entry : base_directory_names) {
      if (entry.name == text) return entry.directory;
    }
  }
  return bridge::invalid_arg(command, "directory", expected);
}

DirectorySources system_directory_sources(std::string identifier) {
  DirectorySources s;
  s.identifier = std::move(identifier);
  // A null from GLib or getenv becomes an empty string, which later steps read as "the system has
  // none".
  auto text = [](char const* value) { return value != nullptr ? std::string(value) : std::string(); };
  s.home = text(g_get_home_dir());
  s.config = text(g_get_user_config_dir());
  s.data = text(g_get_user_data_dir());
  s.cache = text(g_get_user_cache_dir());
  // GLib falls back to the cache folder when it is unset; that is not a
  // runtime folder.
  s.runtime = text(std::getenv("XDG_RUNTIME_DIR"));
  s.temp = text(g_get_tmp_dir());
  // If the /proc/self/exe link cannot be read, executable_folder stays empty, and Resource and
  // Executable then fail as "unknown path".
  if (GText exe{g_file_read_link("/proc/self/exe", nullptr)}) {
    s.executable_folder = GText(g_path_get_dirname(exe.get())).get();
  }
  const std::pair<BaseDirectory, GUserDirectory> specials[] = {
      {BaseDirectory::desktop, G_USER_DIRECTORY_DESKTOP},     {BaseDirectory::document, G_USER_DIRECTORY_DOCUMENTS},
      {BaseDirectory::download, G_USER_DIRECTORY_DOWNLOAD},   {BaseDirectory::picture, G_USER_DIRECTORY_PICTURES},
      {BaseDirectory::public_share, G_USER_DIRECTORY_PUBLIC_SHARE}, {BaseDirectory::video, G_USER_DIRECTORY_VIDEOS},
      {BaseDirectory::audio, G_USER_DIRECTORY_MUSIC},         {BaseDirectory::template_dir, G_USER_DIRECTORY_TEMPLATES},
  };
  for (auto [directory, which] : specials) {
    std::string folder = text(g_get_user_special_dir(which));
    // Only folders GLib reports are stored, so an unset user folder has no map entry and the
    // default case of resolve_base_directory leaves the result empty.
    if (!folder.empty()) s.user_folders.emplace(directory, std::move(folder));
  }
  return s;
}

// For example, config "/home/u/.config" with identifier "com.x" gives "/home/u/.config/com.x" for
// AppConfig, and AppLog adds "/logs" below the data folder. under keeps a missing base empty,
// because joining "" with "com.x" would otherwise produce the relative text "com.x".
Result<std::string> resolve_base_directory(BaseDirectory directory, DirectorySources const& s) {
  auto under = [](std::string const& base, std::string_view rest) -> std::string {
    if (base.empty()) return "";
    return join_paths({base, std::string(rest)});
  };
  std::string app = s.identifier.empty() ? std::string() : s.identifier;
  std::string out;
  switch (directory) {
    // Without an identifier, every app_ directory stays empty and is rejected below.
    case BaseDirectory::app_config: out = app.empty() ? "" : under(s.config, app); break;
    case BaseDirectory::app_data:
    case BaseDirectory::app_local_data: out = app.empty() ? "" : under(s.data, app); break;
    case BaseDirectory::app_cache: out = app.empty() ? "" : under(s.cache, app); break;
    case BaseDirectory::app_log: out = app.empty() ? "" : under(s.data, app + "/logs"); break;
    case BaseDirectory::home: out = s.home; break;
    case BaseDirectory::config: out = s.config; break;
    case BaseDirectory::data:
    case BaseDirectory::local_data: out = s.data; break;
    case BaseDirectory::cache: out = s.cache; break;
    case BaseDirectory::font: out = under(s.data, "fonts"); break;
    case BaseDirectory::runtime: out = s.runtime; break;
    case BaseDirectory::temp: out = s.temp; break;
    case BaseDirectory::resource:
    case BaseDirectory::executable: out = s.executable_folder; break;
    // Only the eight user folders reach this case; each of the other fifteen values has its own
    // case.
    default:
      if (auto it = s.user_folders.find(directory); it != s.user_folders.end()) out = it->second;
      break;
  }
  // Only absolute folders: a relative one would depend on where the shell was started.
  if (!path_is_absolute(out)) return fail(ErrorKind::path, "unknown path");
  // Normalizing also removes a trailing '/' or "." parts that a system value may carry.
  return normalize_path(out);
}

namespace {

using nlohmann::json;
using bridge::CallContext;

// A command of one `path` text answered by a pure function.
template <class F>
bridge::CommandHandler on_path(F function) {
  // The handler holds its own copy of function; the function's result, text or bool, becomes the
  // JSON answer.
  return [function](CallContext& call) -> Result<json> {
    ORV_TRY(auto path, bridge::string_field(call, "path"));
    return json(function(path));
  };
}

// This is read on each resolve call, so a change of working directory between calls is seen.
std::string current_directory() {
  GText folder(g_get_current_dir());
  return folder.get();
}

}  // namespace

void add_path_commands(bridge::CommandGroup& group) {
  group.add("resolve_directory", [](CallContext& call) -> Result<json> {
    auto it = call.args.find("directory");
    // A missing key is reported here because decode_base_directory needs a value to inspect; a
    // present but wrong-typed value gets the same message from it.
    if (it == call.args.end()) return bridge::invalid_arg(call, "directory", "a base directory number (1 to 23) or name");
    ORV_TRY(auto directory, decode_base_directory(*it, call.command));
    ORV_TRY(auto path, bridge::optional_string_field(call, "path"));
    // Sources are read from the system afresh on each call, with the application's identifier used
    // for the app_ directories.
    ORV_TRY(auto base, resolve_base_directory(directory, system_directory_sources(call.app.info.identifier)));
    if (!path || path->empty()) return json(base);
    // Joined as text: an absolute path is put below the base rather than
    // replacing it, and ".." steps up as it does in any path (nothing is
    // opened here; the page gets a path to use as it would any other).
    return json(join_paths({base, *path}));
  });
  group.add("resolve", [](CallContext& call) -> Result<json> {
    ORV_TRY(auto paths, bridge::strings_field(call, "paths"));
    // A relative working directory would make the result relative as well; g_get_current_dir is
    // expected to give an absolute one.
    return json(resolve_paths(paths, current_directory()));
  });
  group.add("join", [](CallContext& call) -> Result<json> {
    ORV_TRY(auto paths, bridge::strings_field(call, "paths"));
    return json(join_paths(paths));
  });
  group.add("normalize", on_path([](std::string const& p) { return normalize_path(p); }));
  group.add("dirname", on_path([](std::string const& p) { return path_dirname(p); }));
  group.add("extname", on_path([](std::string const& p) { return path_extname(p); }));
  group.add("is_absolute", on_path([](std::string const& p) { return path_is_absolute(p); }));
  group.add("basename", [](CallContext& call) -> Result<json> {
    ORV_TRY(auto path, bridge::string_field(call, "path"));
    ORV_TRY(auto ext, bridge::optional_string_field(call, "ext"));
    // An absent ext means no suffix is stripped.
    return json(path_basename(path, ext ? std::optional<std::string_view>(*ext) : std::nullopt));
  });
}

}  // namespace shell::groups
