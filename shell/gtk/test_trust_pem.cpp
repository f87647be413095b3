// Test builds only: trusts the fixture server's certificate for the frontend
// host. Never linked into the product (see orv_shell_trust_library).
#include <webkit2/webkit2.h>

#include <string>

#include "shell/core/glib_ptr.hpp"
#include "shell/core/standard_error.hpp"
#include "shell/gtk/test_trust.hpp"

#ifndef ORV_TEST_TRUST_PEM
#error "ORV_TEST_TRUST_PEM names the certificate this test library trusts"
#endif

namespace shell {

void apply_test_trust(WebKitWebContext* context, std::string_view host) {
  GError* raw = nullptr;
  auto certificate = adopt(g_tls_certificate_new_from_file(ORV_TEST_TRUST_PEM, &raw));
  GErrorPtr error(raw);
  if (certificate == nullptr) {
    log_line(std::string("orv: test certificate ") + ORV_TEST_TRUST_PEM +
             " not loaded: " + (error != nullptr ? error->message : "unknown error"));
    return;
  }
  std::string owned(host);
  webkit_web_context_allow_tls_certificate_for_host(context, certificate.get(), owned.c_str());
}

}  // namespace shell
