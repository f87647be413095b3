/*
 * Checks that safe_file_name reduces a suggested name to one plain file name. It keeps the last
 * slash-separated part without its leading dots, turns backslashes and control characters into
 * underscores, falls back to "download" when nothing is left, and cuts long names.
 */
#include "shell/core/file_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SafeFileName, OnePlainName) {
  struct Case {
    std::string suggested;
    std::string expected;
  } const cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"a\\..\\b.txt", "a_.._b.txt"},
      {"line\nbreak\t.txt", "line_break_.txt"},
      {"..", "download"},
      {"", "download"},
      {"dir/", "download"},
      {"résumé.odt", "résumé.odt"},
  };
  for (auto const& c : cases) EXPECT_EQ(shell::safe_file_name(c.suggested), c.expected) << c.suggested;
}

TEST(SafeFileName, LongNamesAreCutAtACharacterBoundary) {
  // The cut cannot split the two-byte 'é', so the whole tail goes, extension included, leaving 254
  // bytes.
  std::string name = std::string(254, 'a') + "é.txt";  // 'é' straddles byte 255
  std::string safe = shell::safe_file_name(name);
  EXPECT_EQ(safe, std::string(254, 'a'));
}

}  // namespace
