// The installer-kind marker of this executable. The text sits in constant
// data, exactly once; a packaging step finds it in the binary and rewrites the
// last three characters with the code of the package it builds. As shipped, the
// code is the NSIS installer's.

#include <string_view>

#include "shell/bundle/bundle_type.hpp"

namespace {

// Kept even if nothing seemed to use it, so the packaging step always finds
// it. The query only ever reaches it through the volatile pointer below, so
// its bytes are read from the binary at run time.
[[gnu::used]] constexpr char marker_text[shell::installer_marker_length + 1] = "__QUELVANE_ORV_BUNDLE__:NSS";

static_assert(std::string_view(marker_text).starts_with(shell::installer_marker_prefix));
static_assert(std::string_view(marker_text).size() == shell::installer_marker_length);

// Writable, so its contents are never taken as known when the program is built.
[[gnu::used]] shell::MarkerDescriptor marker_descriptor{marker_text, shell::installer_marker_length};

}  // namespace

namespace shell {
[[gnu::used]] MarkerDescriptor const* volatile installer_marker = &marker_descriptor;
}
