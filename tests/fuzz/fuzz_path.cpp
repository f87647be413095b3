// The path group: its text operations and every command's argument
// decoding. Input, one field a line: two paths, a basename ending, and the
// rest as a command's argument text.
//
// Properties, from the operations' POSIX reading: normalize gives a path
// with no empty or "." parts and no trailing '/', keeps whether it is
// absolute, leaves ".." only at the front of a relative path and never in an
// absolute one, and is idempotent; join is normalize of the parts put
// together with '/'; resolve is absolute, normalized, and made of the parts
// from the last absolute one on; a normalized path is rebuilt by joining its
// dirname and basename; basename holds no '/'; extname is the name's ending
// from its last dot. Each command either answers what the operation gives
// for its arguments, or refuses them with an "InvalidArgs" error naming the
// command (resolve_directory may also find no such folder).

#include <glib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "shell/bridge/app_state.hpp"
#include "shell/bridge/message.hpp"
#include "shell/bridge/registry.hpp"
#include "shell/groups/path.hpp"

namespace {

using nlohmann::json;
using namespace shell::groups;

constexpr std::string_view cwd = "/home/orv/work";

std::vector<std::string_view> parts_of(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

void check_normalized(std::string const& p, bool absolute) {
  ORV_FUZZ_CHECK(!p.empty());
  ORV_FUZZ_CHECK(path_is_absolute(p) == absolute);
  if (p == "/" || p == ".") return;
  std::string_view body = absolute ? std::string_view(p).substr(1) : std::string_view(p);
  bool leading = true;  // still in the leading run of ".."
  for (std::string_view part : parts_of(body)) {
    ORV_FUZZ_CHECK(!part.empty());
    ORV_FUZZ_CHECK(part != ".");
    if (part == "..") {
      ORV_FUZZ_CHECK(!absolute && leading);
    } else {
      leading = false;
    }
  }
}

std::string current_directory() {
  char* folder = g_get_current_dir();
  std::string out = folder;
  g_free(folder);
  return out;
}

// The base directory names, written out again.
constexpr std::string_view directory_names[] = {
    "AppConfig", "AppData", "AppLocalData", "AppCache", "AppLog", "Home", "Config", "Data",
    "LocalData", "Cache", "Desktop", "Document", "Download", "Picture", "Public", "Video",
    "Audio", "Template", "Font", "Runtime", "Temp", "Resource", "Executable",
};

bool names_directory(json const& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() >= 1 && value.get<std::uint64_t>() <= 23;
  if (value.is_number_integer()) return value.get<std::int64_t>() >= 1 && value.get<std::int64_t>() <= 23;
  if (!value.is_string()) return false;
  for (std::string_view name : directory_names) {
    if (value.get_ref<std::string const&>() == name) return true;
  }
  return false;
}

bool is_string_at(json const& args, char const* field) { return args.contains(field) && args[field].is_string(); }

bool optional_string_at(json const& args, char const* field) {
  return !args.contains(field) || args[field].is_null() || args[field].is_string();
}

bool strings_at(json const& args, char const* field) {
  if (!args.contains(field) || !args[field].is_array()) return false;
  for (json const& item : args[field]) {
    if (!item.is_string()) return false;
  }
  return true;
}

std::vector<std::string> strings_of(json const& array) {
  std::vector<std::string> out;
  for (json const& item : array) out.push_back(item.get<std::string>());
  return out;
}

void check_text_operations(std::string const& a, std::string const& b, std::string const& ext) {
  ORV_FUZZ_CHECK(path_is_absolute(a) == (!a.empty() && a[0] == '/'));

  std::string n = normalize_path(a);
  check_normalized(n, path_is_absolute(a));
  ORV_FUZZ_CHECK(normalize_path(n) == n);

  std::string j = join_paths({a, b});
  ORV_FUZZ_CHECK(normalize_path(j) == j);
  if (!a.empty() && !b.empty()) ORV_FUZZ_CHECK(j == normalize_path(a + "/" + b));
  if (a.empty()) ORV_FUZZ_CHECK(j == (b.empty() ? "." : normalize_path(b)));
  if (!a.empty()) ORV_FUZZ_CHECK(join_paths({n, b}) == j);
  ORV_FUZZ_CHECK(join_paths({}) == ".");

  std::string r = resolve_paths({a, b}, cwd);
  check_normalized(r, true);
  if (path_is_absolute(b)) {
    ORV_FUZZ_CHECK(r == normalize_path(b));
  } else if (path_is_absolute(a)) {
    ORV_FUZZ_CHECK(r == j);
  } else {
    ORV_FUZZ_CHECK(r == join_paths({std::string(cwd), a, b}));
  }

  std::string dir = path_dirname(a);
  std::string name = path_basename(a);
  ORV_FUZZ_CHECK(!dir.empty());
  ORV_FUZZ_CHECK(dir == "/" || !dir.ends_with('/'));
  ORV_FUZZ_CHECK(name.find('/') == std::string::npos);
  ORV_FUZZ_CHECK(path_basename(a + "/") == name);
  if (!a.empty()) ORV_FUZZ_CHECK(path_dirname(a + "/") == dir);
  if (n != "/") {
    ORV_FUZZ_CHECK(join_paths({path_dirname(n), path_basename(n)}) == n);
    check_normalized(path_dirname(n), path_is_absolute(n));
  }

  std::string stem = path_basename(a, ext);
  bool strips = !ext.empty() && name.size() > ext.size() && name.ends_with(ext);
  ORV_FUZZ_CHECK(stem == (strips ? name.substr(0, name.size() - ext.size()) : name));

  std::string e = path_extname(a);
  if (e.empty()) {
    std::size_t dot = name.rfind('.');
    ORV_FUZZ_CHECK(dot == std::string::npos || dot == 0 || name == "..");
  } else {
    ORV_FUZZ_CHECK(e[0] == '.' && e.find('.', 1) == std::string::npos);
    ORV_FUZZ_CHECK(name.size() > e.size() && name.ends_with(e));
  }
}

struct PathGroup {
  shell::bridge::CommandGroup group{"path"};
  shell::bridge::AppState state;
  PathGroup() {
    add_path_commands(group);
    state.info.identifier = "com.marrowby.orv";
  }
  shell::Result<json> call(std::string_view command, json const& args) {
    auto const* handler = group.find(command);
    ORV_FUZZ_CHECK(handler != nullptr);
    shell::bridge::CallContext context{command, "main", "main", args, state};
    return (*handler)(context);
  }
};

PathGroup& path_group() {
  static PathGroup g;
  return g;
}

// A refusal names the field and the command.
void check_refusal(shell::Error const& error, std::string_view command) {
  if (command == "resolve_directory" && error.kind == shell::ErrorKind::path) {
    ORV_FUZZ_CHECK(error.message == "unknown path");
    return;
  }
  ORV_FUZZ_CHECK(error.kind == shell::ErrorKind::invalid_args);
  ORV_FUZZ_CHECK(error.message.starts_with("invalid args `"));
  ORV_FUZZ_CHECK(error.message.find("` for command `" + std::string(command) + "`: expected ") != std::string::npos);
}

void check_commands(json const& args) {
  PathGroup& g = path_group();
  std::string here = current_directory();
  bool path = is_string_at(args, "path");

  for (std::string_view command : {"normalize", "dirname", "extname", "is_absolute", "basename"}) {
    auto got = g.call(command, args);
    bool valid = path && (command != "basename" || optional_string_at(args, "ext"));
    ORV_FUZZ_CHECK(got.has_value() == valid);
    if (!got) {
      check_refusal(got.error(), command);
      continue;
    }
    std::string const& p = args["path"].get_ref<std::string const&>();
    if (command == "normalize") ORV_FUZZ_CHECK(*got == normalize_path(p));
    if (command == "dirname") ORV_FUZZ_CHECK(*got == path_dirname(p));
    if (command == "extname") ORV_FUZZ_CHECK(*got == path_extname(p));
    if (command == "is_absolute") ORV_FUZZ_CHECK(*got == path_is_absolute(p));
    if (command == "basename") {
      std::optional<std::string> ext;
      if (args.contains("ext") && args["ext"].is_string()) ext = args["ext"].get<std::string>();
      ORV_FUZZ_CHECK(*got == path_basename(p, ext));
    }
  }

  bool paths = strings_at(args, "paths");
  for (std::string_view command : {"join", "resolve"}) {
    auto got = g.call(command, args);
    ORV_FUZZ_CHECK(got.has_value() == paths);
    if (!got) {
      check_refusal(got.error(), command);
      continue;
    }
    ORV_FUZZ_CHECK(got->is_string());
    std::string const& text = got->get_ref<std::string const&>();
    auto list = strings_of(args["paths"]);
    auto first = std::find_if(list.begin(), list.end(), [](std::string const& p) { return !p.empty(); });
    check_normalized(text, command == "resolve" || (first != list.end() && path_is_absolute(*first)));
    ORV_FUZZ_CHECK(text == (command == "join" ? join_paths(list) : resolve_paths(list, here)));
  }

  auto got = g.call("resolve_directory", args);
  bool directory = args.contains("directory") && names_directory(args["directory"]);
  if (!(directory && optional_string_at(args, "path"))) {
    ORV_FUZZ_CHECK(!got.has_value());
    ORV_FUZZ_CHECK(got.error().kind == shell::ErrorKind::invalid_args);
  }
  if (!got) {
    check_refusal(got.error(), "resolve_directory");
  } else {
    ORV_FUZZ_CHECK(got->is_string());
    check_normalized(got->get<std::string>(), true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view rest = orv::fuzz::as_text(data, size);
  std::string a(orv::fuzz::next_line(rest));
  std::string b(orv::fuzz::next_line(rest));
  std::string ext(orv::fuzz::next_line(rest));
  check_text_operations(a, b, ext);

  // The same values as a page hands them over, then the rest as it wrote them.
  check_commands(json{{"path", a}, {"paths", json::array({a, b})}, {"ext", ext}, {"directory", b}});
  auto args = shell::bridge::parse_args(rest);
  if (args) check_commands(*args);
  return 0;
}
