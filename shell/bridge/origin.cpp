/*
 * Judges whether a call comes from the application's own pages. decide_call_origin checks the
 * calling frame first, and checks the top document only when the frame is local.
 */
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

Result<PageOrigin> decide_page_origin(std::string_view frame_address, Url const& frontend) {
  auto parsed = Url::parse(frame_address);
  if (!parsed) {
    return fail(ErrorKind::origin, "the calling frame's address does not parse: " + parsed.error().message);
  }
  if (parsed->same_origin(frontend) || is_local_address(*parsed)) return PageOrigin::local();
  return PageOrigin::remote(std::move(*parsed));
}

Result<PageOrigin> decide_call_origin(std::string_view frame_address, std::string_view top_address,
                                      Url const& frontend) {
  auto frame = decide_page_origin(frame_address, frontend);
  // A parse error or a remote frame is returned as is, so a remote result carries the frame's
  // address. A local frame with no top address stays local.
  if (!frame || !frame->is_local() || top_address.empty()) return frame;
  return decide_page_origin(top_address, frontend);
}

}  // namespace shell::bridge
