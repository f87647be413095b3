#include "shell/bundle/bundle_type.hpp"

#include <array>
#include <cstring>
#include <utility>

namespace shell {

std::string_view package_kind_name(PackageKind kind) noexcept {
  switch (kind) {
    case PackageKind::deb: return "deb";
    case PackageKind::rpm: return "rpm";
    case PackageKind::appimage: return "appimage";
    case PackageKind::msi: return "msi";
    case PackageKind::nsis: return "nsis";
    case PackageKind::app: return "app";
    case PackageKind::dmg: return "dmg";
  }
  return {};
}

std::optional<PackageKind> query_bundle_type(MarkerDescriptor const* volatile const* pointer) noexcept {
  if (pointer == nullptr) return std::nullopt;
  MarkerDescriptor const* descriptor = *pointer;
  if (descriptor == nullptr || descriptor->address == nullptr) return std::nullopt;
  if (descriptor->length != installer_marker_length) return std::nullopt;

  // Prefix and code are compared apart: keeping the whole 27-character text
  // out of this code leaves exactly one copy of it in the binary, the one the
  // packaging step is meant to rewrite.
  char const* text = descriptor->address;
  if (std::memcmp(text, installer_marker_prefix.data(), installer_marker_prefix.size()) != 0) {
    return std::nullopt;
  }
  static constexpr std::array<std::pair<std::string_view, PackageKind>, 5> codes{{
      {"DEB", PackageKind::deb},
      {"RPM", PackageKind::rpm},
      {"APP", PackageKind::appimage},
      {"MSI", PackageKind::msi},
      {"NSS", PackageKind::nsis},
  }};
  char const* code = text + installer_marker_prefix.size();
  for (auto const& [name, kind] : codes) {
    if (std::memcmp(code, name.data(), name.size()) == 0) return kind;
  }
  return std::nullopt;
}

std::optional<PackageKind> bundle_type() noexcept {
  return query_bundle_type(&installer_marker);
}

}  // namespace shell
