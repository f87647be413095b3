#pragma once

// A bridge as the shell builds it: the built-in groups, this application's
// access tables behind the real gate, a freshly drawn run key and empty
// state. One per input, so no input sees another's listeners or channels.

#include <glib.h>

#include <memory>
#include <string>
#include <vector>

#include "context/access/access_tables.hpp"
#include "fuzz_check.hpp"
#include "shell/acl/access_check.hpp"
#include "shell/bridge/bridge.hpp"
#include "shell/groups/list.hpp"

namespace orv::fuzz {

inline constexpr std::string_view frontend_text = "https://orv.marrowby.example/admin";

inline shell::AccessGate const& gate() {
  static shell::AccessGate const g{orv::build_command_authority()};
  return g;
}

inline std::vector<std::string> const& granted_keys() {
  static std::vector<std::string> const keys = [] {
    std::vector<std::string> out;
    for (auto const& [key, grants] : gate().authority_unlocked().grants()) out.push_back(key);
    return out;
  }();
  return keys;
}

inline bool is_granted_key(std::string_view key) { return gate().authority_unlocked().grants().contains(key); }

struct BridgeUnderTest {
  std::vector<std::string> log;
  std::unique_ptr<shell::bridge::Bridge> bridge;
  std::string key;

  BridgeUnderTest() {
    using namespace shell::bridge;
    auto run_key = RunKey::draw();
    ORV_FUZZ_CHECK(run_key.has_value());
    key = std::string(run_key->text());
    CommandRegistry registry;
    ORV_FUZZ_CHECK(shell::groups::register_builtin_groups(registry).has_value());
    AppState state;
    state.info = AppInfo{"Quelvane Orv", "0.1.0", "com.marrowby.orv", std::nullopt};
    auto check = [](std::string_view k, shell::PageOrigin const& o, std::string_view w, std::string_view v) {
      return gate().check(k, o, w, v);
    };
    bridge = std::make_unique<Bridge>(*shell::Url::parse(frontend_text), std::move(*run_key), check,
                                      std::move(registry), std::move(state));
    bridge->set_log([this](std::string_view line) { log.emplace_back(line); });
  }
};

inline std::string ascii_lower(std::string text) {
  for (char& c : text) c = g_ascii_tolower(c);
  return text;
}

// The rule for the application's own pages, written out: the frontend's
// scheme, host (any case) and port, or the built-in local address.
inline bool is_own_page(std::string_view frame_address) {
  auto url = shell::Url::parse(frame_address);
  if (!url) return false;
  std::string scheme = ascii_lower(url->scheme());
  std::string host = ascii_lower(url->host());
  if (scheme == "https" && host == "orv.marrowby.example" && url->effective_port() == 443) return true;
  return scheme == "orv" && host == "localhost" && !url->port() && !url->userinfo();
}

// The reply's value is JSON text the page can parse.
inline void check_reply_value(shell::bridge::Reply const& reply) {
  ORV_FUZZ_CHECK(nlohmann::json::accept(reply.value_json));
  if (!reply.fulfilled) ORV_FUZZ_CHECK(nlohmann::json::parse(reply.value_json).is_string());
}

}  // namespace orv::fuzz
