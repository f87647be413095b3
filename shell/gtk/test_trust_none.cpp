#include "shell/gtk/test_trust.hpp"

namespace shell {

// The shipping build keeps WebKit's policy: certificate errors fail the load.
void apply_test_trust(WebKitWebContext*, std::string_view) {}

}  // namespace shell
