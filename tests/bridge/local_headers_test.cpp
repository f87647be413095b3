/*
 * Tests for how responses for local content get their headers. content_security_policy merges a
 * configured policy, given as a string or as a directive map, with script and style hashes.
 * local_response_headers builds the full header list, puts the policy first and adds it only to
 * HTML responses.
 */
#include <gtest/gtest.h>

#include "shell/bridge/local_headers.hpp"

namespace shell::bridge {
namespace {

using Kind = ContentSecurityHash::Kind;

TEST(LocalHeaders, PolicyGetsTheHashesInTheRightDirectives) {
  // Hashes keep their order within each kind: A then C go to script-src, and B goes to style-src.
  std::vector<ContentSecurityHash> const hashes = {{Kind::script, "'sha256-A'"}, {Kind::style, "'sha256-B'"},
                                                   {Kind::script, "'sha256-C'"}};
  std::map<std::string, CspSources> map_form = {{"default-src", std::string("'self'")},
                                                {"script-src", std::vector<std::string>{"'self'", "https://x"}}};
  struct Case {
    std::optional<ContentSecurityPolicy> policy;
    std::vector<ContentSecurityHash> hashes;
    std::optional<std::string> expected;
  } const cases[] = {
      {std::nullopt, {}, std::nullopt},
      {std::nullopt, hashes, "script-src 'sha256-A' 'sha256-C'; style-src 'sha256-B'"},
      {ContentSecurityPolicy(std::string(" default-src 'self' ;script-src 'self';; ")), hashes,
       "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-C'; style-src 'sha256-B'"},
      {ContentSecurityPolicy(std::string("upgrade-insecure-requests")), {}, "upgrade-insecure-requests"},
      {ContentSecurityPolicy(map_form), hashes,
       "default-src 'self'; script-src 'self' https://x 'sha256-A' 'sha256-C'; style-src 'sha256-B'"},
  };
  // No policy and no hashes give no header, and hashes alone create the directives they need. A
  // string policy is trimmed, its empty directives are dropped, and the rest are rejoined with ";
  // ", with hashes appended to an existing script-src. A directive without sources stays as
  // written, and a map lists its sources in order.
  for (auto const& c : cases) {
    EXPECT_EQ(content_security_policy(c.policy, c.hashes), c.expected);
  }
}

TEST(LocalHeaders, ExtraHeadersInOrderAndOnlyHtmlGetsThePolicy) {
  SecuritySettings security;
  security.content_security_policy = std::string("default-src 'self'");
  ExtraHeaders extra;
  extra.cross_origin_opener_policy = std::string("same-origin");
  extra.access_control_allow_methods = std::vector<std::string>{"GET", "POST"};
  extra.permissions_policy = std::map<std::string, std::string>{{"camera", "()"}, {"geolocation", "(self)"}};
  extra.custom = std::string("1");
  security.extra_headers = extra;

  HeaderList const expected_other = {{"Access-Control-Allow-Methods", "GET, POST"},
                                     {"Cross-Origin-Opener-Policy", "same-origin"},
                                     {"Permission-Policy", "camera=(), geolocation=(self)"},
                                     {"Orv-Custom-Header", "1"}};
  // The extra headers come out in a fixed order, not the order they were set. Method lists join
  // with ", ", and the permissions map joins key=value pairs with ", ".
  EXPECT_EQ(local_response_headers(security, {}, false), expected_other);
  auto html = local_response_headers(security, {}, true);
  ASSERT_EQ(html.size(), expected_other.size() + 1);
  EXPECT_EQ(html.front(), (std::pair<std::string, std::string>{"Content-Security-Policy", "default-src 'self'"}));
  // Default settings give no headers at all, even for HTML.
  EXPECT_TRUE(local_response_headers(SecuritySettings{}, {}, true).empty());
}

}  // namespace
}  // namespace shell::bridge
