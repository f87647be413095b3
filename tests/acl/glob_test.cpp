/*
 * Tests for compiling and matching GlobPattern, and for which remote origin patterns
 * CallOrigin::remote accepts. Each matching row is compiled, matched against one label and checked
 * to keep its source text. Each failing row is checked for the byte position it reports and for
 * its full description text. Further tests check that many stars against a long label still
 * finish, and that a compiled pattern keeps its own text. A last table shows that remote patterns
 * must be a bare scheme, host and optional port.
 */
#include "shell/acl/glob.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shell/acl/grant.hpp"

namespace {

using shell::GlobPattern;

// Every row must compile. The text() check shows that the compiled pattern keeps its source
// exactly, escapes and brackets included.
TEST(GlobPattern, Matches) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  // In "a*b*c" against "aXbYc-", the trailing "-" is left over after the last literal c. The match
  // must cover the whole label, so the row fails even though a, b and c all occur in order.
  const Case cases[] = {
      // Literal: whole label, case-sensitive, no normalisation.
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "", false},
      {"main", " main", false},
      {"", "", true},
      {"", "x", false},
      // Star: any run, also empty, "/" and a leading ".".
      {"*", "", true},
      {"*", ".hidden/x", true},
      {"main-*", "main-", true},
      {"main-*", "main-a/b", true},
      {"main-*", "main", false},
      {"*-side", "a-b-side", true},
      {"a*b*c", "abc", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYc-", false},
      {"**x", "yyx", true},
      // Question mark: exactly one byte, also "/" and ".".
      {"?", "/", true},
      {"?", ".", true},
      {"?", "", false},
      {"m??n", "main", true},
      {"m??n", "man", false},
      // Classes, ranges, negation, literal "]" and "-".
      {"w[0-9]", "w7", true},
      {"w[0-9]", "wa", false},
      {"w[!0-9]", "wa", true},
      {"w[^0-9]", "w7", false},
      {"[]x]", "]", true},
      {"[!]]", "]", false},
      {"[a-]", "-", true},
      {"[-a]", "-", true},
      {"[a-cx-z]", "y", true},
      {"[a-cx-z]", "m", false},
      {"[A-Z]", "a", false},
      {"[.]x", ".x", true},
      // Escapes stand for the byte itself.
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"a\\?", "a?", true},
      {"a\\?", "ab", false},
      {"[\\]]", "]", true},
      {"[\\!a]", "!", true},
  };
  for (auto const& c : cases) {
    // compile returns an expected-like result: it tests false on failure, and its error() offers
    // describe() and a position.
    auto pattern = GlobPattern::compile(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error().describe();
    EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " vs '" << c.label << "'";
    EXPECT_EQ(pattern->text(), c.pattern);
  }
}

TEST(GlobPattern, CompileErrorsGivePositionAndReason) {
  struct Case {
    const char* pattern;
    std::size_t position;
    const char* description;
  };
  // Positions count bytes from zero and point at the start of the failing construct. That is the
  // "[" of an unclosed class, the backslash with nothing after it, or the first byte of a reversed
  // range: in "[ab9-0]" the 9 sits at 3. A "]" right after "[" or "[!" is literal, which is why
  // "[]" and "[!]" are unclosed.
  const Case cases[] = {
      {"main[", 4, "Pattern syntax error near position 4: unclosed character class"},
      {"ab[cd", 2, "Pattern syntax error near position 2: unclosed character class"},
      {"[]", 0, "Pattern syntax error near position 0: unclosed character class"},
      {"[!]", 0, "Pattern syntax error near position 0: unclosed character class"},
      {"main\\", 4, "Pattern syntax error near position 4: dangling '\\'"},
      {"[a\\", 2, "Pattern syntax error near position 2: dangling '\\'"},
      {"main[z-a]", 5, "Pattern syntax error near position 5: invalid range pattern"},
      {"[ab9-0]", 3, "Pattern syntax error near position 3: invalid range pattern"},
  };
  for (auto const& c : cases) {
    auto pattern = GlobPattern::compile(c.pattern);
    ASSERT_FALSE(pattern) << c.pattern;
    EXPECT_EQ(pattern.error().position, c.position) << c.pattern;
    EXPECT_EQ(pattern.error().describe(), c.description) << c.pattern;
  }
}

TEST(GlobPattern, ManyStarsAgainstLongLabelFinish) {
  // With a label of only 'a', the final 'b' can never match, so every placement of the stars must
  // be rejected. The test name records that this must still finish over 20000 bytes.
  auto pattern = GlobPattern::compile("*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(pattern);
  std::string label(20000, 'a');
  EXPECT_FALSE(pattern->matches(label));
  label.back() = 'b';
  EXPECT_TRUE(pattern->matches(label));
}

TEST(GlobPattern, CopiesKeepTheirOwnText) {
  std::string text = "ma*";
  auto pattern = GlobPattern::compile(text);
  ASSERT_TRUE(pattern);
  // Overwriting the source string after compiling must not change the pattern. The copy made
  // afterwards carries the same text and the same matching.
  text = "xx";
  GlobPattern copy = *pattern;
  EXPECT_EQ(copy.text(), "ma*");
  EXPECT_TRUE(copy.matches("main"));
}

TEST(CallOrigin, RemotePatternMustBeAPlainOrigin) {
  struct Case {
    const char* pattern;
    bool compiles;
  };
  // The rows accept scheme and host in any case, an explicit port, an IPv6 literal and one
  // trailing slash. remote_pattern() then returns the text exactly as given, neither lowercased
  // nor trimmed.
  const Case cases[] = {
      {"https://app.example", true},
      {"https://app.example/", true},
      {"HTTPS://App.Example", true},
      {"http://127.0.0.1:8080", true},
      {"https://[::1]:8443", true},
      {"https://app.example/admin", false},
      {"https://app.example/*", false},
      {"https://*.example", false},
      {"https://app.example:*", false},
      {"https://app.example?q", false},
      {"https://app.example#f", false},
      {"https://user@app.example", false},
      {"https://app.example:8443/admin/", false},
      {"app.example", false},
      {"file:///etc", false},
      {"", false},
  };
  for (auto const& c : cases) {
    auto origin = shell::CallOrigin::remote(c.pattern);
    EXPECT_EQ(origin.has_value(), c.compiles) << c.pattern;
    if (origin) {
      EXPECT_FALSE(origin->is_local());
      EXPECT_EQ(origin->remote_pattern(), c.pattern);
    }
  }
}

}  // namespace
