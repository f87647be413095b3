/*
 * Tests how a package kind is read from an installer marker. query_bundle_type takes a descriptor
 * of text pointer and length, and the cases expect a kind only for the marker prefix followed by
 * one of five exact upper-case codes. bundle_type reads the shipped marker, and package_kind_name
 * gives each kind its fixed lower-case name.
 */
#include "shell/bundle/bundle_type.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace {

using shell::PackageKind;

// Markers are put together at run time from the prefix and a code, so this
// binary holds the shipped marker text only once, in its marker object.
std::optional<PackageKind> query(std::string const& text) {
  shell::MarkerDescriptor descriptor{text.data(), text.size()};
  // query_bundle_type takes the address of a volatile descriptor pointer, so the descriptor is
  // passed the same way here, and reads through it cannot be folded at compile time.
  shell::MarkerDescriptor const* volatile pointer = &descriptor;
  return shell::query_bundle_type(&pointer);
}

TEST(BundleType, MarkerCodesNameTheirKinds) {
  std::string const prefix(shell::installer_marker_prefix);
  struct Case {
    std::string text;
    std::optional<PackageKind> kind;
  };
  // Lower case, a code one character short or long, a NUL inside a full-length code, 27 characters
  // with other leading text, and DMG, a kind with no marker code, must all give no kind.
  std::array<Case, 12> const cases{{
      {prefix + "DEB", PackageKind::deb},
      {prefix + "RPM", PackageKind::rpm},
      {prefix + "APP", PackageKind::appimage},
      {prefix + "MSI", PackageKind::msi},
      {prefix + "NSS", PackageKind::nsis},
      {prefix + "DMG", std::nullopt},
      {prefix + "nss", std::nullopt},
      {prefix + "NS", std::nullopt},
      {prefix + "NSSX", std::nullopt},
      {prefix + std::string("NS\0", 3), std::nullopt},
      {"__QUELVANE_ORV_BUNDLE__;NSS", std::nullopt},
      {std::string(27, 'N'), std::nullopt},
  }};
  for (auto const& c : cases) {
    EXPECT_EQ(query(c.text), c.kind) << '"' << c.text << '"';
  }
}

TEST(BundleType, MissingDescriptorOrTextIsAbsent) {
  EXPECT_EQ(shell::query_bundle_type(nullptr), std::nullopt);
  shell::MarkerDescriptor const* volatile none = nullptr;
  EXPECT_EQ(shell::query_bundle_type(&none), std::nullopt);
  // A null text pointer gives no kind even when the length is the marker's full length.
  shell::MarkerDescriptor empty{nullptr, shell::installer_marker_length};
  shell::MarkerDescriptor const* volatile to_empty = &empty;
  EXPECT_EQ(shell::query_bundle_type(&to_empty), std::nullopt);
}

TEST(BundleType, ShippedMarkerIsTheNsisInstaller) {
  ASSERT_NE(shell::installer_marker, nullptr);
  EXPECT_EQ(shell::installer_marker->length, 27u);
  auto const kind = shell::bundle_type();
  ASSERT_TRUE(kind.has_value());
  EXPECT_EQ(shell::package_kind_name(*kind), "nsis");
}

TEST(BundleType, PackageKindsKeepTheShellsOrderAndNames) {
  std::array<std::pair<PackageKind, std::string_view>, 7> const kinds{{
      {PackageKind::deb, "deb"},
      {PackageKind::rpm, "rpm"},
      {PackageKind::appimage, "appimage"},
      {PackageKind::msi, "msi"},
      {PackageKind::nsis, "nsis"},
      {PackageKind::app, "app"},
      {PackageKind::dmg, "dmg"},
  }};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    // Casting each kind to size_t must give its position in this list, so the enum values run from
    // 0 to 6 in this order.
    EXPECT_EQ(static_cast<std::size_t>(kinds[i].first), i);
    EXPECT_EQ(shell::package_kind_name(kinds[i].first), kinds[i].second);
  }
}

}  // namespace
