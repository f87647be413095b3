/*
 * Tests shell::Url: parsing as a browser reads addresses, the parts it exposes, origin comparison,
 * relative resolution against a base, percent_decode, and the number of allocations a parse makes.
 * A parse drops surrounding spaces and inner tabs and newlines, and turns backslashes into slashes
 * in https. It also lowercases and punycode-encodes host names and leaves out a default port.
 * Allocation checks compare shell::allocation_count before and after a single call.
 */
#include "shell/core/url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "shell/core/alloc.hpp"

namespace {

using shell::Url;
using namespace std::string_view_literals;

TEST(Url, ParsesParts) {
  auto url = Url::parse("https://orv.marrowby.example/admin");
  ASSERT_TRUE(url) << url.error().describe();
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->host(), "orv.marrowby.example");
  EXPECT_FALSE(url->port());
  // The text has no port, so port() is empty while effective_port falls back to the https default
  // of 443.
  EXPECT_EQ(url->effective_port(), 443);
  EXPECT_EQ(url->path(), "/admin");
  EXPECT_EQ(url->text(), "https://orv.marrowby.example/admin");
  EXPECT_EQ(url->origin(), "https://orv.marrowby.example");
  EXPECT_FALSE(url->userinfo());
}

// Addresses that GLib's RFC 3986 reading took differently: what a browser
// (and so WebKit, which reports the frames' addresses) makes of them.
TEST(Url, ReadsAsBrowsersDo) {
  struct Case {
    std::string_view text;
    std::string_view href;  // empty: the parse fails
  };
  for (auto [text, href] : {
           Case{"http://", ""},
           Case{"http://a b/", ""},
           Case{"http://1.2.3.256/", ""},
           Case{"https://h:99999/", ""},
           Case{"https://[::1/admin", ""},
           Case{"", ""},
           Case{"admin", ""},
           Case{"https://bücher.example/", "https://xn--bcher-kva.example/"},
           Case{"https:foo", "https://foo/"},
           Case{"https://ORV.Marrowby.example:443/admin", "https://orv.marrowby.example/admin"},
           Case{"HTTPS://0x7f.1/", "https://127.0.0.1/"},
           Case{"https://[0:0::1]:8443/x", "https://[::1]:8443/x"},
           Case{"https://evil.test\\@app.test/", "https://evil.test/@app.test/"},
           Case{" \thttps://app.example/a\nb ", "https://app.example/ab"},
           Case{"https:/..//orv.example/admin", "https://..//orv.example/admin"},
           Case{"orv:/.//x", "orv:/.//x"},
           Case{"mailto:Someone@Example.com", "mailto:Someone@Example.com"},
       }) {
    auto url = Url::parse(text);
    if (href.empty()) {
      // gtest evaluates the streamed message only when the check fails, that is when url holds a
      // value, so url-> is reached only then.
      EXPECT_FALSE(url) << text << " parsed as " << url->href();
      if (!url) {
        EXPECT_EQ(url.error().kind, shell::ErrorKind::url);
      }
    } else {
      ASSERT_TRUE(url) << text << ": " << url.error().message;
      EXPECT_EQ(url->href(), href) << text;
    }
  }
}

TEST(Url, NulNeverReachesTheHref) {
  // GLib read up to the first NUL, so this named app.example; a browser
  // reads the NUL as part of the user name, and the host is other.example.
  auto url = Url::parse("https://app.example\0@other.example/admin"sv);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host(), "other.example");
  EXPECT_EQ(url->username(), "app.example%00");
  EXPECT_FALSE(Url::parse("https://app.example\0.other/"sv));  // a NUL is no host code point
  // Inside a path, a NUL is percent-encoded as %00 rather than refused.
  EXPECT_EQ(Url::parse("https://app.example/admin")->resolve("x\0y"sv)->href(), "https://app.example/x%00y");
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
  // A blob: address takes the origin of the address inside it, and an explicit default port equals
  // none. A trailing dot on the host makes a different host.
  for (auto [other, same] : {Case{"https://app.example/elsewhere?q#f", true},
                             Case{"https://app.example:443/admin", true},
                             Case{"https://APP.example/admin", true},
                             Case{"https://user:pw@app.example/", true},
                             Case{"blob:https://app.example/5a1b", true},
                             Case{"http://app.example/admin", false},
                             Case{"https://app.example:8443/admin", false},
                             Case{"https://app.example./admin", false},
                             Case{"https://other.example/admin", false},
                             Case{"blob:null/5a1b", false},
                             Case{"about:blank", false}}) {
    EXPECT_EQ(base.same_origin(*Url::parse(other)), same) << other;
  }
}

TEST(Url, OpaqueOriginsAreSameAsNothing) {
  for (auto text : {"orv://localhost/", "data:text/html,x", "about:blank", "file:///etc/passwd"}) {
    auto url = *Url::parse(text);
    EXPECT_TRUE(url.has_opaque_origin()) << text;
    EXPECT_EQ(url.origin(), "null") << text;
    // An opaque origin is not the same as any origin, not even its own, so same_origin(url) is
    // false.
    EXPECT_FALSE(url.same_origin(url)) << text;
  }
}

TEST(Url, ResolvesRelative) {
  auto base = *Url::parse("https://app.example/admin");
  struct Case {
    std::string_view reference;
    std::string_view href;
  };
  for (auto [reference, href] : {
           // page.html replaces the last segment, admin. ?q=1 and #top keep the base path, and
           // //other.example/ keeps only the scheme. The https:/.. form, having the base's scheme,
           // is read as a relative path whose dot-dot segment is dropped.
           Case{"page.html", "https://app.example/page.html"},
           Case{"/x/y", "https://app.example/x/y"},
           Case{"?q=1", "https://app.example/admin?q=1"},
           Case{"#top", "https://app.example/admin#top"},
           Case{"..\\x.html", "https://app.example/x.html"},
           Case{"%zz.html", "https://app.example/%zz.html"},
           Case{"a b/c d.html", "https://app.example/a%20b/c%20d.html"},
           Case{"//other.example/", "https://other.example/"},
           Case{"https:/..//app.example/", "https://app.example//app.example/"},
       }) {
    auto url = base.resolve(reference);
    ASSERT_TRUE(url) << reference;
    EXPECT_EQ(url->href(), href) << reference;
  }
  // A reference with an invalid host of its own fails, rather than resolving to some other
  // address.
  EXPECT_FALSE(base.resolve("http://a b/"));
}

// "%" and two hex digits become that byte; a sequence that is not one
// stays as it is.
TEST(Url, PercentDecode) {
  struct Case {
    std::string_view text;
    std::string_view decoded;
  };
  for (auto [text, decoded] : {
           Case{"%41", "A"},
           Case{"a%2fb%2F", "a/b/"},
           Case{"%4", "%4"},
           Case{"%zz", "%zz"},
           Case{"%4g", "%4g"},
           Case{"x%", "x%"},
           Case{"%%41", "%A"},
           Case{"%00", "\0"sv},
           Case{"%C3%BC", "\xC3\xBC"},
           Case{"", ""},
       }) {
    // In %%41, the first % has no hex pair after it and stays, then %41 becomes A; %00 yields a
    // real NUL byte.
    EXPECT_EQ(shell::percent_decode(text), decoded) << text;
  }
}

TEST(Url, ParsesAreIndependentValues) {
  auto a = *Url::parse("https://orv.marrowby.example/admin");
  auto b = *Url::parse("https://orv.marrowby.example/admin");
  EXPECT_EQ(a, b);
  // Equal parses compare equal, but each holds its own href buffer, so one value never shares
  // storage with another.
  EXPECT_NE(a.href().data(), b.href().data());
}

// A parse of an ordinary address allocates the href and nothing else; the
// shell parses every calling frame's address.
TEST(Url, OneAllocationForAnOrdinaryAddress) {
  auto base = *Url::parse("https://orv.marrowby.example/admin");
  for (std::string_view text : {"https://orv.marrowby.example/admin",
                                "https://orv.marrowby.example/admin/orders/42?tab=items&sort=-date#line-7"}) {
    // The same single allocation must hold for a long address with query and fragment as for a
    // short one.
    std::uint64_t before = shell::allocation_count();
    auto url = Url::parse(text);
    EXPECT_EQ(shell::allocation_count() - before, 1u) << text;
  }
  // Resolving against an already parsed base is held to the same single allocation.
  std::uint64_t before = shell::allocation_count();
  auto url = base.resolve("orders/42?tab=items");
  EXPECT_EQ(shell::allocation_count() - before, 1u);
}

}  // namespace
