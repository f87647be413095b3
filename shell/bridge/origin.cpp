#include "shell/bridge/origin.hpp"

#include <glib.h>

namespace shell::bridge {

bool is_local_address(Url const& address) {
  // Custom schemes have no default port, so a port written on the local
  // address makes it another origin.
  return g_ascii_strcasecmp(address.scheme().c_str(), std::string(local_scheme).c_str()) == 0 &&
         g_ascii_strcasecmp(address.host().c_str(), std::string(local_host).c_str()) == 0 &&
         !address.port().has_value() && !address.userinfo().has_value();
}

namespace {

// A backslash before the path: browsers read it as the start of the path
// (so "https://evil.test\@app.test/" is evil.test), GLib as part of the
// user information (app.test). WebKit never reports such an address; one
// that shows up is refused rather than read the other way.
bool ambiguous_authority(std::string_view address) {
  std::size_t start = address.find("://");
  if (start == std::string_view::npos) return false;
  std::string_view rest = address.substr(start + 3);
  return rest.substr(0, rest.find_first_of("/?#")).find('\\') != std::string_view::npos;
}

}  // namespace

Result<PageOrigin> decide_page_origin(std::string_view frame_address, Url const& frontend) {
  if (ambiguous_authority(frame_address)) {
    return fail("Origin", "the calling frame's address has a backslash in its authority");
  }
  auto parsed = Url::parse(frame_address);
  if (!parsed) {
    return fail("Origin", "the calling frame's address does not parse: " + parsed.error().message);
  }
  if (parsed->same_origin(frontend) || is_local_address(*parsed)) return PageOrigin::local();
  return PageOrigin::remote(std::move(*parsed));
}

Result<PageOrigin> decide_call_origin(std::string_view frame_address, std::string_view top_address,
                                      Url const& frontend) {
  auto frame = decide_page_origin(frame_address, frontend);
  if (!frame || !frame->is_local() || top_address.empty()) return frame;
  return decide_page_origin(top_address, frontend);
}

}  // namespace shell::bridge
