/*
 * Tests SemVer::parse, to_string and the comparison operators against the semantic versioning
 * rules. Valid texts must parse into major, minor, patch, pre-release and build identifiers and
 * print back unchanged. Invalid texts must fail with an error of kind semver, and a chain of
 * versions must sort strictly in list order. Build metadata counts for == but not for <=>.
 */
#include "shell/core/semver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SemVer, AcceptsValidFormsAndWritesThemBack) {
  struct Case {
    std::string text;
    std::uint64_t major, minor, patch;
    std::vector<std::string> pre, build;
  };
  // The cases include the largest std::uint64_t as a major version, hyphens inside identifiers, an
  // identifier made only of hyphens, and a leading zero that is allowed in 0alpha because that
  // identifier is not all digits.
  std::vector<Case> const cases = {
      {"0.1.0", 0, 1, 0, {}, {}},
      {"1.9.0", 1, 9, 0, {}, {}},
      {"1.10.0", 1, 10, 0, {}, {}},
      {"1.0.0-alpha", 1, 0, 0, {"alpha"}, {}},
      {"1.0.0-alpha.1", 1, 0, 0, {"alpha", "1"}, {}},
      {"1.0.0-0.3.7", 1, 0, 0, {"0", "3", "7"}, {}},
      {"1.0.0-x.7.z.92", 1, 0, 0, {"x", "7", "z", "92"}, {}},
      {"1.0.0-x-y-z.--", 1, 0, 0, {"x-y-z", "--"}, {}},
      {"1.0.0-alpha+001", 1, 0, 0, {"alpha"}, {"001"}},
      {"1.0.0+20130313144700", 1, 0, 0, {}, {"20130313144700"}},
      {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}},
      {"1.0.0+21AF26D3----117B344092BD", 1, 0, 0, {}, {"21AF26D3----117B344092BD"}},
      {"18446744073709551615.0.0", 18446744073709551615ULL, 0, 0, {}, {}},
      {"1.0.0-0alpha", 1, 0, 0, {"0alpha"}, {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = shell::SemVer::parse(c.text);
    ASSERT_TRUE(v.has_value()) << v.error().describe();
    EXPECT_EQ(*v, (shell::SemVer{c.major, c.minor, c.patch, c.pre, c.build}));
    // Printing back must give the exact input, so parse keeps identifiers as written and to_string
    // adds nothing.
    EXPECT_EQ(v->to_string(), c.text);
  }
}

TEST(SemVer, RefusesInvalidForms) {
  // The refused texts have too few or too many numbers, leading zeros in numbers or in numeric
  // pre-release identifiers, or empty identifiers. Others hold characters other than ASCII
  // letters, digits and hyphens, a prefix, surrounding spaces, or a major one above the uint64
  // maximum.
  for (std::string text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "1.2.3-", "1.2.3+", "1.2.3-01",
                           "1.2.3-alpha..1", "1.2.3-alpha_beta", "1.2.3+a..b", "v1.2.3", " 1.2.3", "1.2.3 ",
                           "-1.2.3", "1.2.-3", "18446744073709551616.0.0", "1.2.3-+", "a.b.c", "1..3"}) {
    SCOPED_TRACE(text);
    auto v = shell::SemVer::parse(text);
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error().kind, shell::ErrorKind::semver);
    EXPECT_TRUE(v.error().describe().starts_with("SemVer(\""));
  }
}

TEST(SemVer, PrecedenceFollowsTheStandardChain) {
  std::vector<std::string> const chain = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                          "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                                          "1.9.0",        "1.10.0",        "1.11.0",           "2.0.0",
                                          "2.1.0",        "2.1.1"};
  // Every ordered pair is compared, so a < b must hold exactly when a comes earlier in the list.
  // For example, beta.2 < beta.11 because numeric identifiers compare as numbers, alpha < alpha.1
  // because a shorter prefix ranks lower, and any pre-release ranks below its release.
  for (std::size_t i = 0; i < chain.size(); ++i) {
    for (std::size_t j = 0; j < chain.size(); ++j) {
      auto a = shell::SemVer::parse(chain[i]).value();
      auto b = shell::SemVer::parse(chain[j]).value();
      SCOPED_TRACE(chain[i] + " vs " + chain[j]);
      EXPECT_EQ(a < b, i < j);
      EXPECT_EQ(a == b, i == j);
    }
  }
}

TEST(SemVer, BuildMetadataIsIgnoredForPrecedenceButNotForEquality) {
  auto a = shell::SemVer::parse("1.0.0-rc.1+build.1").value();
  auto b = shell::SemVer::parse("1.0.0-rc.1+build.2").value();
  // The two differ only in +build.1 against +build.2, so <=> reports them equal while == still
  // tells them apart.
  EXPECT_TRUE(std::is_eq(a <=> b));
  EXPECT_NE(a, b);
}

}  // namespace
