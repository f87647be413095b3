// The installer-kind marker of this executable. The text sits in constant
// data, exactly once; a packaging step finds it in the binary and rewrites the
// last three characters with the code of the package it builds. As shipped,
// the code is the NSIS installer's.

#include <algorithm>
#include <array>
#include <string_view>

#include "shell/bundle/bundle_type.hpp"

namespace {

constexpr std::string_view shipped_code = "NSS";
static_assert(shipped_code.size() + shell::installer_marker_prefix.size() == shell::installer_marker_length);

// Put together when compiling, from the same prefix the query compares with.
constexpr std::array<char, shell::installer_marker_length + 1> compose_marker() {
  std::array<char, shell::installer_marker_length + 1> text{};
  auto end = std::ranges::copy(shell::installer_marker_prefix, text.begin()).out;
  std::ranges::copy(shipped_code, end);
  return text;
}

// Kept even if nothing seemed to use it, so the packaging step always finds
// it; the query only reaches it through the volatile pointer below, so its
// bytes are read from the binary at run time.
[[gnu::used]] std::array<char, shell::installer_marker_length + 1> const marker_text = compose_marker();

// Writable, so its contents are never taken as known when the program is built.
[[gnu::used]] shell::MarkerDescriptor marker_descriptor{marker_text.data(), shell::installer_marker_length};

}  // namespace

namespace shell {
[[gnu::used]] MarkerDescriptor const* volatile installer_marker = &marker_descriptor;
}
