#pragma once

// Which kind of package the running executable was shipped in. The answer is
// read from a marker text in the executable's data that the packaging step
// rewrites, so it is only ever known at run time.

#include <cstddef>
#include <optional>
#include <string_view>

namespace shell {

// The shell's package kinds, in its own order.
enum class PackageKind { deb, rpm, appimage, msi, nsis, app, dmg };

// "deb", "rpm", "appimage", "msi", "nsis", "app" or "dmg".
std::string_view package_kind_name(PackageKind kind) noexcept;

// The installer-kind marker: a fixed prefix followed by a three-letter kind
// code. A packaging step finds the marker in the binary and rewrites only the
// code, so the length never changes.
inline constexpr std::string_view installer_marker_prefix = "__QUELVANE_ORV_BUNDLE__:";
inline constexpr std::size_t installer_marker_length = 27;
static_assert(installer_marker_prefix.size() == 24);
static_assert(installer_marker_length == installer_marker_prefix.size() + 3);

// Where a marker is and how long it is. Kept in writable data and reached
// through a pointer that is itself writable and read as volatile, so no build
// step can decide the comparison ahead of time.
struct MarkerDescriptor {
  char const* address;
  std::size_t length;
};

// The executable's own marker (defined with the marker text in the
// installer-marker object that orv_shell_bundle carries).
extern MarkerDescriptor const* volatile installer_marker;

// The kind a marker names: DEB, RPM, APP (AppImage), MSI or NSS (NSIS) after
// the prefix. Any other text, a length other than 27, or no marker at all is
// absent.
std::optional<PackageKind> query_bundle_type(MarkerDescriptor const* volatile const* pointer) noexcept;

// query_bundle_type on this executable's marker.
std::optional<PackageKind> bundle_type() noexcept;

}  // namespace shell
