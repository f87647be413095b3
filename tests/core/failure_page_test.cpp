/*
 * Checks that failure_page turns a failing address and reason into escaped text inside the page.
 * It also checks that the page carries a Content-Security-Policy of default-src 'none', and that
 * it links back to the frontend address with that address escaped too. escape_html is also checked
 * on its own. Each check searches the built page with find, so it holds wherever in the page the
 * text lands.
 */
#include "shell/core/failure_page.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using shell::failure_page;

// Markup in the address or the reason stays text, wherever it stands.
TEST(FailurePage, AddressAndReasonAreText) {
  // Each case puts markup in a different place: a tag after the host, a quote and angle bracket
  // that would close an attribute before a script tag, and a reason that closes a paragraph and
  // opens a script.
  struct Case {
    char const* address;
    char const* reason;
  } const cases[] = {
      {"orv://localhost/<img src=x onerror=alert(1)>", "asset not found"},
      {"https://127.0.0.1:1/\"><script>alert(1)</script>?q='x'&y=<b>", "Could not connect: Connection refused"},
      {"https://h/", "</p><script>alert(2)</script>"},
  };
  for (auto const& c : cases) {
    std::string page = failure_page(c.address, c.reason, "https://app.example/admin");
    EXPECT_EQ(page.find("<img"), std::string::npos) << c.address;
    EXPECT_EQ(page.find("<script"), std::string::npos) << c.address;
    EXPECT_EQ(page.find("<b>"), std::string::npos) << c.address;
    // The escaped forms must be present, so the text is kept as text rather than dropped;
    // escape_html itself is the yardstick here, which is why its exact output is pinned in the
    // last test.
    EXPECT_NE(page.find(shell::escape_html(c.address)), std::string::npos) << c.address;
    EXPECT_NE(page.find(shell::escape_html(c.reason)), std::string::npos) << c.address;
  }
}

TEST(FailurePage, NoScriptAndALinkToTheFrontend) {
  std::string page = failure_page("a", "b", "https://app.example/admin?x=\"1\"");
  EXPECT_NE(page.find("Content-Security-Policy\" content=\"default-src 'none';"), std::string::npos);
  // The double quotes in the frontend address become &quot; inside the href, so the attribute
  // value cannot end early.
  EXPECT_NE(page.find("href=\"https://app.example/admin?x=&quot;1&quot;\">Try again</a>"), std::string::npos);
}

TEST(FailurePage, EscapesEveryMarkupCharacter) {
  // The five characters <, >, ', " and & are each replaced; the second call shows that bytes
  // outside ASCII pass through unchanged.
  EXPECT_EQ(shell::escape_html("<a href='x'>\"&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;");
  EXPECT_EQ(shell::escape_html("plain text, ünïcode"), "plain text, ünïcode");
}

}  // namespace
