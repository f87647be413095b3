/*
 * Checks the path group's text functions against tables of inputs and expected outputs, then how
 * base-directory arguments decode and how each base directory maps onto a set of source folders.
 * Each table case runs under SCOPED_TRACE with its input, so a failing expectation names its case.
 * The working directory and source folders are passed in, so every expected absolute path is
 * fixed.
 */
#include <gtest/gtest.h>

#include "shell/groups/path.hpp"

namespace shell::groups {
namespace {

using nlohmann::json;

// dirname and basename work on the text as given and do not normalize it first, so "/a/./b/../c"
// normalizes to "/a/c" but keeps "/a/./b/.." as its dirname.
TEST(PathText, OneArgumentHelpers) {
  // A ".." above the root is dropped for absolute paths ("/../a" gives "/a") but kept for relative
  // ones ("a/../.." gives ".."). A leading dot starts no extension (".hidden" has none), while a
  // trailing dot is one ("a." gives ".").
  struct Case {
    char const* path;
    char const* normalized;
    char const* dirname;
    char const* basename;
    char const* extname;
    bool absolute;
  } const cases[] = {
      {"", ".", ".", "", "", false},
      {"/", "/", "/", "", "", true},
      {"//", "/", "/", "", "", true},
      {"a", "a", ".", "a", "", false},
      {"/a//b", "/a/b", "/a", "b", "", true},
      {"a/b/", "a/b", "a", "b", "", false},
      {"a/b//", "a/b", "a", "b", "", false},
      {"/a/./b/../c", "/a/c", "/a/./b/..", "c", "", true},
      {"..", "..", ".", "..", "", false},
      {"../../a", "../../a", "../..", "a", "", false},
      {"a/../..", "..", "a/..", "..", "", false},
      {"/../a", "/a", "/..", "a", "", true},
      {".hidden", ".hidden", ".", ".hidden", "", false},
      {"dir/.hidden.txt", "dir/.hidden.txt", "dir", ".hidden.txt", ".txt", false},
      {"a.b.c", "a.b.c", ".", "a.b.c", ".c", false},
      {"a.", "a.", ".", "a.", ".", false},
      {"x.d/file", "x.d/file", "x.d", "file", "", false},
      {"./", ".", ".", ".", "", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(normalize_path(c.path), c.normalized);
    EXPECT_EQ(path_dirname(c.path), c.dirname);
    EXPECT_EQ(path_basename(c.path), c.basename);
    EXPECT_EQ(path_extname(c.path), c.extname);
    EXPECT_EQ(path_is_absolute(c.path), c.absolute);
  }
}

// The ending is removed only when the basename ends with it and is longer than it. "/a/.txt" stays
// whole, "txt" without its dot leaves "file.", and a trailing slash is dropped before matching.
TEST(PathText, BasenameWithoutExtension) {
  struct Case {
    char const* path;
    char const* ext;
    char const* expected;
  } const cases[] = {
      {"/a/file.txt", ".txt", "file"},
      {"/a/file.txt", "txt", "file."},
      {"/a/file.txt", ".png", "file.txt"},
      {"/a/.txt", ".txt", ".txt"},  // the name is only the ending: kept
      {"file.txt/", ".txt", "file"},
      {"file", "", "file"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.ext);
    EXPECT_EQ(path_basename(c.path, std::string_view(c.ext)), c.expected);
  }
}

// join_paths skips empty parts, appends a later absolute part instead of restarting from it, and
// normalizes. resolve_paths restarts at each absolute part and puts relative ones onto the working
// directory. For example, {"a", "/b", "c/.."} becomes "/b/c/.." and then "/b".
TEST(PathText, JoinAndResolve) {
  using List = std::vector<std::string>;
  EXPECT_EQ(join_paths({}), ".");
  EXPECT_EQ(join_paths({"", ""}), ".");
  EXPECT_EQ(join_paths({"a", "", "b/", "../c"}), "a/c");
  EXPECT_EQ(join_paths({"/a", "/b"}), "/a/b");  // later absolute parts do not restart
  // "a/.." normalizes to nothing, which comes out as ".".
  EXPECT_EQ(join_paths({"a", ".."}), ".");

  struct Case {
    List parts;
    char const* expected;
  } const cases[] = {
      {{}, "/work/dir"},
      {{""}, "/work/dir"},
      {{"x"}, "/work/dir/x"},
      {{"a", "/b", "c/.."}, "/b"},
      {{"/a", "b", "../c/"}, "/a/c"},
      {{"../../../.."}, "/"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(resolve_paths(c.parts, "/work/dir"), c.expected);
  }
}

// Only numbers 1 to 23 and names in exact case decode. Every rejected value gets the same message,
// naming the second argument as the command.
TEST(BaseDirectories, ByNumberAndName) {
  EXPECT_EQ(*decode_base_directory(json(1), "r"), BaseDirectory::app_config);
  EXPECT_EQ(*decode_base_directory(json(23), "r"), BaseDirectory::executable);
  EXPECT_EQ(*decode_base_directory(json("Download"), "r"), BaseDirectory::download);
  for (json bad : {json(0), json(24), json(-1), json(1.5), json("download"), json(""), json(nullptr), json::array()}) {
    auto decoded = decode_base_directory(bad, "resolve_directory");
    ASSERT_FALSE(decoded) << bad;
    EXPECT_EQ(decoded.error().message,
              "invalid args `directory` for command `resolve_directory`: expected a base directory number (1 to 23) "
              "or name");
  }
  // Numbers and names agree, and every number is there once.
  for (std::size_t i = 0; i < std::size(base_directory_names); ++i) {
    // Entry i of base_directory_names must hold number i + 1, and its name must decode back to
    // that entry, so the table and the number decoder stay in step.
    EXPECT_EQ(static_cast<std::size_t>(base_directory_names[i].directory), i + 1);
    EXPECT_EQ(*decode_base_directory(json(base_directory_names[i].name), "r"), base_directory_names[i].directory);
  }
}

// App directories append the identifier to their source folder, and app_log adds "logs" under
// app_data. The trailing slash on the config source is dropped in the result.
TEST(BaseDirectories, FromTheirSources) {
  DirectorySources s;
  s.identifier = "com.example.app";
  s.home = "/home/u";
  s.config = "/home/u/.config/";
  s.data = "/home/u/.local/share";
  s.cache = "/home/u/.cache";
  s.temp = "/tmp";
  s.executable_folder = "/opt/app/bin";
  s.user_folders[BaseDirectory::download] = "/home/u/Downloads";
  struct Case {
    BaseDirectory directory;
    char const* expected;  // null: "unknown path"
  } const cases[] = {
      {BaseDirectory::app_config, "/home/u/.config/com.example.app"},
      {BaseDirectory::app_data, "/home/u/.local/share/com.example.app"},
      {BaseDirectory::app_log, "/home/u/.local/share/com.example.app/logs"},
      {BaseDirectory::app_cache, "/home/u/.cache/com.example.app"},
      {BaseDirectory::config, "/home/u/.config"},
      {BaseDirectory::font, "/home/u/.local/share/fonts"},
      {BaseDirectory::download, "/home/u/Downloads"},
      {BaseDirectory::executable, "/opt/app/bin"},
      {BaseDirectory::document, nullptr},  // no user folder set
      {BaseDirectory::runtime, nullptr},   // XDG_RUNTIME_DIR unset
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.directory));
    auto got = resolve_base_directory(c.directory, s);
    // A null expectation means the resolver must fail with exactly "unknown path". Here document
    // has no entry in user_folders.
    if (c.expected == nullptr) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message, "unknown path");
    } else {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(*got, c.expected);
    }
  }
  // A relative or empty source is no folder.
  s.home = "relative/home";
  EXPECT_FALSE(resolve_base_directory(BaseDirectory::home, s));
  // With no identifier, app_data cannot resolve even though its data source is still absolute.
  s.identifier.clear();
  EXPECT_FALSE(resolve_base_directory(BaseDirectory::app_data, s));
}

}  // namespace
}  // namespace shell::groups
