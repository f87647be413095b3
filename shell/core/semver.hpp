#pragma once

// Semantic versions (Semantic Versioning 2.0.0).
//
// Comparison: `<=>` orders by precedence, which ignores build metadata, so
// "1.0.0+a" and "1.0.0+b" are equivalent but not equal; `==` compares every
// field, build metadata included.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/error.hpp"

namespace shell {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;     // identifiers between "-" and "+"
  std::vector<std::string> build_metadata;  // identifiers after "+"

  // Parses the whole text; errors have kind "SemVer".
  static Result<SemVer> parse(std::string_view text);

  // The canonical text: "1.2.3", "1.2.3-rc.1", "1.2.3-rc.1+build.5".
  std::string to_string() const;

  friend bool operator==(SemVer const&, SemVer const&) = default;
  friend std::weak_ordering operator<=>(SemVer const& a, SemVer const& b);
};

}  // namespace shell
