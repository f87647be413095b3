#include "shell/core/url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using shell::Url;

TEST(Url, ParsesParts) {
  auto url = Url::parse("https://orv.marrowby.example/admin");
  ASSERT_TRUE(url) << url.error().describe();
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->host(), "orv.marrowby.example");
  EXPECT_FALSE(url->port());
  EXPECT_EQ(url->effective_port(), 443);
  EXPECT_EQ(url->path(), "/admin");
  EXPECT_EQ(url->text(), "https://orv.marrowby.example/admin");
}

TEST(Url, RejectsMalformed) {
  // "x:/..//y": no host, and the path left after its dot segments would
  // read as one when written out.
  for (const char* text : {"", "admin", "https://[::1/admin", "https://h:99999/", "https:/..//orv.example/admin",
                           "orv:/.//x"}) {
    auto url = Url::parse(text);
    EXPECT_FALSE(url) << text;
    if (!url) {
      EXPECT_EQ(url.error().kind, "Url");
    }
  }
}

TEST(Url, RefusesEmbeddedNul) {
  // GLib reads up to the first NUL: "https://app.example" would be parsed
  // from a text that goes on to name another host.
  using namespace std::string_view_literals;
  auto text = "https://app.example\0@other.example/admin"sv;
  EXPECT_FALSE(Url::parse(text));
  EXPECT_FALSE(Url::parse("https://app.example/admin")->resolve("x\0y"sv));
}

TEST(Url, ParsesLongAddresses) {
  std::string long_path = "https://app.example/" + std::string(1000, 'a');
  auto url = Url::parse(long_path);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->path(), "/" + std::string(1000, 'a'));
}

TEST(Url, SameOrigin) {
  struct Case {
    const char* other;
    bool same;
  };
  auto base = *Url::parse("https://app.example/admin");
  for (auto [other, same] : {Case{"https://app.example/elsewhere?q#f", true},
                             Case{"https://app.example:443/admin", true},
                             Case{"https://APP.example/admin", true},
                             Case{"http://app.example/admin", false},
                             Case{"https://app.example:8443/admin", false},
                             Case{"https://app.example./admin", false},
                             Case{"https://other.example/admin", false},
                             Case{"about:blank", false}}) {
    EXPECT_EQ(base.same_origin(*Url::parse(other)), same) << other;
  }
}

TEST(Url, ResolvesRelative) {
  auto base = *Url::parse("https://app.example/admin");
  EXPECT_EQ(base.resolve("page.html")->text(), "https://app.example/page.html");
  EXPECT_EQ(base.resolve("/x/y")->text(), "https://app.example/x/y");
  EXPECT_EQ(base.resolve("?q=1")->text(), "https://app.example/admin?q=1");
  EXPECT_FALSE(base.resolve("https:/..//app.example/"));
}

}  // namespace
