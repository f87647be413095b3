#pragma once

// Which pages count as the application's own. A frame is local when its
// address has the frontend address's scheme, host and port (the path is not
// compared), or when it is served from the shell's built-in local address;
// every other frame is remote. A frame address that does not parse is
// neither: the call is refused, since there is no address to judge it by.

#include <string_view>

#include "shell/acl/authority.hpp"
#include "shell/core/error.hpp"
#include "shell/core/url.hpp"

namespace shell::bridge {

// The built-in local address: pages served from the application's embedded
// files through a URI scheme of the shell's own.
inline constexpr std::string_view local_scheme = "orv";
inline constexpr std::string_view local_host = "localhost";
inline constexpr std::string_view local_origin_text = "orv://localhost";

// Error kind "Origin" when `frame_address` does not parse.
Result<PageOrigin> decide_page_origin(std::string_view frame_address, Url const& frontend);

// A call's origin: local only when the calling document and the window's
// top document are both the application's own, so that a page of the
// application framed by another site does not speak for it. An empty
// `top_address` says that the caller is the top document. Remote calls
// carry the address of the first of the two that is remote.
Result<PageOrigin> decide_call_origin(std::string_view frame_address, std::string_view top_address,
                                      Url const& frontend);

// True when the address is the built-in local address (scheme and host).
bool is_local_address(Url const& address);

}  // namespace shell::bridge
