// The access check with this application's real tables. Input, one field a
// line: the page origin ("local", or the page's address for a remote page),
// the command key, the window label, the web-view label (the rest). A key
// written "#<n><suffix>" is checked twice: as written, and as the n-th
// granted key with the suffix appended, so the run reaches granted keys and
// their near misses without having to guess them.
//
// Properties: a call is granted exactly when its key is one of the granted
// keys, the page is local and the window is "main" (the web-view label plays
// no part), or when it is the channel fetch key, which passes unchecked; a
// refusal says "Command <key> not allowed by ACL", or "Command <key> not
// found" for a local call without the "plugin:" prefix.

#include <charconv>
#include <string>
#include <vector>

#include "context/access/access_tables.hpp"
#include "fuzz_check.hpp"
#include "shell/acl/access_check.hpp"

namespace {

struct Tables {
  shell::AccessGate gate{orv::build_command_authority()};
  std::vector<std::string> keys;
  Tables() {
    for (auto const& [key, grants] : gate.authority_unlocked().grants()) keys.push_back(key);
  }
};

Tables const& tables() {
  static Tables const t;
  return t;
}

bool is_granted_key(std::string_view key) {
  return tables().gate.authority_unlocked().grants().contains(key);
}

void check(std::string_view key, shell::PageOrigin const& origin, std::string_view window, std::string_view webview) {
  auto outcome = tables().gate.check(key, origin, window, webview);
  bool const fetch = key == shell::channel_fetch_key;
  bool const expected = fetch || (origin.is_local() && window == "main" && is_granted_key(key));
  ORV_FUZZ_CHECK(outcome.has_value() == expected);
  if (outcome) {
    // The fetch key is not checked, so it carries no grants; every other
    // granted call carries the grants that admitted it.
    ORV_FUZZ_CHECK(outcome->grants.empty() == fetch);
    return;
  }
  bool const unchecked = !key.starts_with("plugin:") && origin.is_local();
  std::string const want = "Command " + std::string(key) + (unchecked ? " not found" : " not allowed by ACL");
  ORV_FUZZ_CHECK(outcome.error().kind == shell::ErrorKind::access && outcome.error().message == want);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orv::fuzz::make_glib_warnings_fatal();
  ORV_FUZZ_CHECK(tables().keys.size() == 92);
  for (auto const& key : tables().keys) ORV_FUZZ_CHECK(key.starts_with("plugin:"));
  ORV_FUZZ_CHECK(!is_granted_key(shell::channel_fetch_key));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view rest = orv::fuzz::as_text(data, size);
  std::string_view origin_line = orv::fuzz::next_line(rest);
  std::string_view key = orv::fuzz::next_line(rest);
  std::string_view window = orv::fuzz::next_line(rest);
  std::string_view webview = rest;

  std::optional<shell::PageOrigin> origin;
  if (origin_line == "local") {
    origin = shell::PageOrigin::local();
  } else if (auto url = shell::Url::parse(origin_line)) {
    origin = shell::PageOrigin::remote(std::move(*url));
  } else {
    origin = shell::PageOrigin::remote(*shell::Url::parse("https://elsewhere.example/"));
  }

  check(key, *origin, window, webview);
  if (key.starts_with('#')) {
    std::size_t index = 0;
    auto [end, ec] = std::from_chars(key.data() + 1, key.data() + key.size(), index);
    if (ec == std::errc()) {
      std::string indexed = tables().keys[index % tables().keys.size()];
      indexed.append(end, key.data() + key.size());
      check(indexed, *origin, window, webview);
    }
  }
  return 0;
}
