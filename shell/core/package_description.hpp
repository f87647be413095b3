#pragma once

// What the package says about itself, and the default window icon.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/core/semver.hpp"

namespace shell {

struct PackageDescription {
  std::string name;
  SemVer version;
  std::string_view authors;       // constant data
  std::string_view description;   // constant data
  std::string_view package_name;  // constant data
  friend bool operator==(PackageDescription const&, PackageDescription const&) = default;
};

// RGBA pixels, 4 bytes each, rows top to bottom, straight alpha. The pixels
// are borrowed from constant data, never copied.
struct WindowIcon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace shell
