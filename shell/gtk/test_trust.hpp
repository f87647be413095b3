#pragma once

// The one place a build may trust a certificate that WebKit's default TLS
// policy would refuse. The product links orv_shell_trust_none, whose
// apply_test_trust does nothing; only test targets made with
// orv_shell_trust_library(<target> <pem>) trust their fixture's certificate
// for the frontend host.

#include <string_view>

using WebKitWebContext = struct _WebKitWebContext;

namespace shell {

void apply_test_trust(WebKitWebContext* context, std::string_view host);

}  // namespace shell
