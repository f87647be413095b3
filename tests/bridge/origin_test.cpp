/*
 * Tests for deciding whether a page address belongs to the application. decide_page_origin
 * compares the frame's origin with the frontend's origin, or with the custom scheme at host
 * localhost. decide_call_origin also takes the window's top document origin, so a call is local
 * only when both parts are. Refused addresses fail with ErrorKind::origin, and remote origins
 * carry their parsed address, whose host says which side was remote. Further tables cover
 * frontends with explicit ports and IPv4 or IPv6 literals.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/bridge/origin.hpp"

namespace shell::bridge {
namespace {

// Refused means no origin at all, which is different from a remote one.
enum class Expect { Local, Remote, Refused };

TEST(PageOriginDecision, Table) {
  // The frontend is https with no explicit port, so a written-out 443 counts as the same port and
  // 8443 does not.
  auto frontend = Url::parse("https://orv.example.test/admin");
  ASSERT_TRUE(frontend);
  // Only scheme, host and port are compared, after case folding and default-port handling; path,
  // query, fragment and userinfo play no part. A trailing dot on the host or an extra subdomain
  // makes another origin, and the custom scheme counts only at localhost without a port. Hostless
  // schemes such as about, file and data are remote, while an empty host, the opaque "null", a
  // plain phrase or an unclosed IPv6 bracket are refused.
  struct Case {
    char const* frame;
    Expect expect;
  } const cases[] = {
      {"https://orv.example.test/admin", Expect::Local},
      {"https://orv.example.test/elsewhere?q=1#f", Expect::Local},  // the path is not compared
      {"https://orv.example.test:443/admin", Expect::Local},        // default port written out
      {"https://ORV.Example.TEST/admin", Expect::Local},             // host case
      {"HTTPS://orv.example.test/admin", Expect::Local},             // scheme case
      {"https://user:pw@orv.example.test/admin", Expect::Local},     // userinfo is not part of an origin
      {"https://orv.example.test:8443/admin", Expect::Remote},
      {"http://orv.example.test/admin", Expect::Remote},
      {"wss://orv.example.test/admin", Expect::Remote},
      {"https://orv.example.test./admin", Expect::Remote},  // trailing dot: another host text
      {"https://sub.orv.example.test/admin", Expect::Remote},
      {"https://orv.example.test.evil.test/admin", Expect::Remote},
      {"https://evil.test/?https://orv.example.test/admin", Expect::Remote},
      {"orv://localhost/index.html", Expect::Local},
      {"ORV://LOCALHOST/", Expect::Local},
      {"orv://localhost:1234/", Expect::Remote},
      {"orv://other/index.html", Expect::Remote},
      {"about:blank", Expect::Remote},
      {"file:///etc/passwd", Expect::Remote},
      {"data:text/html,hi", Expect::Remote},
      {"https://orv.example.test@evil.test/admin", Expect::Remote},       // the host is after the '@'
      {"https://evil.test#@orv.example.test/admin", Expect::Remote},
      {"https://evil.test\\@orv.example.test/admin", Expect::Remote},  // a backslash ends the host
      {"https://evil.test/\\@orv.example.test/admin", Expect::Remote},
      {"https://orv.example.test/admin?q=\\@evil.test", Expect::Local},
      {"https:orv.example.test/admin", Expect::Local},  // read as https://orv.example.test/admin
      {"http://", Expect::Refused},
      {"null", Expect::Refused},                                           // an opaque origin
      {"", Expect::Refused},
      {"not an address", Expect::Refused},
      {"https://[::1", Expect::Refused},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.frame);
    auto origin = decide_page_origin(c.frame, *frontend);
    if (c.expect == Expect::Refused) {
      ASSERT_FALSE(origin);
      EXPECT_EQ(origin.error().kind, ErrorKind::origin);
      continue;
    }
    ASSERT_TRUE(origin) << origin.error().describe();
    EXPECT_EQ(origin->is_local(), c.expect == Expect::Local);
    if (!origin->is_local()) {
      // Each remote origin here keeps its parsed address, so remote_address() is never null for
      // one.
      ASSERT_NE(origin->remote_address(), nullptr);
    }
  }
}

TEST(PageOriginDecision, FrontendWithExplicitPort) {
  auto frontend = Url::parse("https://127.0.0.1:8443/admin");
  ASSERT_TRUE(frontend);
  // With an explicit port on the frontend, the port must match exactly. A host name is not treated
  // as equal to an address literal, so localhost differs from 127.0.0.1.
  EXPECT_TRUE(decide_page_origin("https://127.0.0.1:8443/x", *frontend)->is_local());
  EXPECT_FALSE(decide_page_origin("https://127.0.0.1/x", *frontend)->is_local());
  EXPECT_FALSE(decide_page_origin("https://localhost:8443/x", *frontend)->is_local());
}

TEST(PageOriginDecision, FrontendAtAnAddressLiteral) {
  // IPv4 hosts are compared as parsed addresses, so a trailing dot on the host, or the short form
  // 0x7f.1, still equals 127.0.0.1. A dot after the port is refused. An IPv4-mapped IPv6 literal
  // counts as a different host, and IPv6 zone ids are refused.
  struct Case {
    char const* frontend;
    char const* frame;
    Expect expect;
  } const cases[] = {
      {"https://[::1]:8443/admin", "https://[::1]:8443/x", Expect::Local},
      {"https://[::1]:8443/admin", "https://[::1]/x", Expect::Remote},
      {"https://[::1]:8443/admin", "https://[::2]:8443/x", Expect::Remote},
      {"https://[::1]:8443/admin", "https://127.0.0.1:8443/x", Expect::Remote},
      {"https://[::1]/admin", "https://[::1]:443/admin", Expect::Local},  // default port written out
      {"https://127.0.0.1:8443/admin", "https://127.0.0.1:8443./x", Expect::Refused},
      {"https://127.0.0.1:8443/admin", "https://127.0.0.1.:8443/x", Expect::Local},  // the same IPv4 address
      {"https://127.0.0.1:8443/admin", "https://0x7f.1:8443/x", Expect::Local},
      {"https://127.0.0.1:8443/admin", "https://[fe80::1%25eth0]:8443/x", Expect::Refused},  // no zone ids
      {"https://127.0.0.1:8443/admin", "https://[::ffff:127.0.0.1]:8443/x", Expect::Remote},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.frontend) + " / " + c.frame);
    auto frontend = Url::parse(c.frontend);
    ASSERT_TRUE(frontend) << frontend.error().describe();
    auto origin = decide_page_origin(c.frame, *frontend);
    if (c.expect == Expect::Refused) {
      EXPECT_FALSE(origin);
      continue;
    }
    ASSERT_TRUE(origin) << origin.error().describe();
    EXPECT_EQ(origin->is_local(), c.expect == Expect::Local);
  }
}

// A call is the application's only when the calling document and the
// window's top document (named by its origin) both are.
TEST(CallOriginDecision, CallerAndTopDocument) {
  // The top is given as an origin. An empty top means the caller is itself the top document, and
  // an opaque "null" on either side refuses the call.
  auto frontend = Url::parse("https://orv.example.test/admin");
  ASSERT_TRUE(frontend);
  struct Case {
    char const* frame;
    char const* top;
    Expect expect;
    char const* remote_host;  // whose address a remote call carries
  } const cases[] = {
      {"https://orv.example.test/admin", "", Expect::Local, nullptr},  // the caller is the top document
      {"https://orv.example.test/admin/inner", "https://orv.example.test", Expect::Local, nullptr},
      {"orv://localhost/inner.html", "https://orv.example.test", Expect::Local, nullptr},
      {"https://orv.example.test/admin/inner", "orv://localhost", Expect::Local, nullptr},
      {"https://orv.example.test/admin/inner", "https://evil.test", Expect::Remote, "evil.test"},
      {"https://orv.example.test/admin/inner", "https://orv.example.test:8443", Expect::Remote, "orv.example.test"},
      {"https://evil.test/frame", "https://orv.example.test", Expect::Remote, "evil.test"},
      {"https://evil.test/frame", "https://evil.test", Expect::Remote, "evil.test"},
      {"https://orv.example.test/admin/inner", "null", Expect::Refused, nullptr},  // an opaque top document
      {"null", "https://orv.example.test", Expect::Refused, nullptr},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.frame) + " in " + c.top);
    // For a remote call, remote_address names the top document's host when only the top is
    // foreign, and the caller's host when the caller is.
    auto origin = decide_call_origin(c.frame, c.top, *frontend);
    if (c.expect == Expect::Refused) {
      EXPECT_FALSE(origin);
      continue;
    }
    ASSERT_TRUE(origin) << origin.error().describe();
    EXPECT_EQ(origin->is_local(), c.expect == Expect::Local);
    if (c.remote_host != nullptr) {
      ASSERT_NE(origin->remote_address(), nullptr);
      EXPECT_EQ(origin->remote_address()->host(), c.remote_host);
    }
  }
}

}  // namespace
}  // namespace shell::bridge
