#pragma once

// Response headers for files served from the built-in local address: the
// configured content-security policy, with an HTML file's script and style
// hashes added to its "script-src" and "style-src" directives, and the
// configured extra headers. Platform-neutral; the GTK side only copies the
// pairs into the response.

#include <string>
#include <utility>
#include <vector>

#include "shell/core/assets.hpp"
#include "shell/core/configuration.hpp"

namespace shell::bridge {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The policy as text, or absent when none is configured and no hash applies.
std::optional<std::string> content_security_policy(std::optional<ContentSecurityPolicy> const& policy,
                                                   std::vector<ContentSecurityHash> const& hashes);

// A header value as text: lists joined by ", ", maps as "key=value" joined by
// ", ".
std::string header_text(HeaderValue const& value);

HeaderList local_response_headers(SecuritySettings const& security, std::vector<ContentSecurityHash> const& hashes,
                                  bool html);

}  // namespace shell::bridge
