/*
 * Tests the application context that orv::build_context builds from an embedded file set. The
 * context holds the configuration (identity, the main window, the frontend and development
 * addresses, empty security and plugin settings, and full packaging settings), the package
 * description and default icon, an asset provider over its own copy of the file set, and the
 * command authority. Static checks make the context move-only with a non-throwing move. Some tests
 * build twice to compare values, hash keys and addresses.
 */
#include "context/build_context.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "context/icon/window_icon_pixels.hpp"
#include "shell/core/alloc.hpp"

namespace {

// The context cannot be copied, only moved, and the move never throws; MovedContextKeepsItsParts
// checks what a move keeps.
static_assert(!std::is_copy_constructible_v<shell::ApplicationContext>);
static_assert(!std::is_copy_assignable_v<shell::ApplicationContext>);
static_assert(std::is_nothrow_move_constructible_v<shell::ApplicationContext>);
// The package's constant texts are views of constant data, never copies.
static_assert(std::is_same_v<decltype(shell::PackageDescription::authors), std::string_view>);
static_assert(std::is_same_v<decltype(shell::PackageDescription::description), std::string_view>);
static_assert(std::is_same_v<decltype(shell::PackageDescription::package_name), std::string_view>);

// The address the main window's relative URL resolves to; it is also the parsed development
// address.
constexpr std::string_view frontend = "https://orv.marrowby.example/admin";

// Builds from an empty file set; each test that calls this gets its own context.
shell::ApplicationContext build() { return orv::build_context(shell::EmbeddedFileSet{}); }

// Gathers the hash keys of the five hash maps in the configuration, in this order: the deb,
// appimage and rpm file maps, the macOS file map, and the plugin settings.
std::vector<shell::HashKeys> map_keys(shell::Configuration const& c) {
  auto const& b = c.bundle_settings;
  return {b.linux.deb.files.hash_function().keys(), b.linux.appimage.files.hash_function().keys(),
          b.linux.rpm.files.hash_function().keys(), b.macos.files.hash_function().keys(),
          c.plugin_settings.hash_function().keys()};
}

TEST(Context, IdentityAndMainWindow) {
  auto context = build();
  auto const& c = context.configuration;
  EXPECT_EQ(c.product_name, "Quelvane Orv");
  EXPECT_EQ(c.version, "0.1.0");
  EXPECT_EQ(c.identifier, "com.marrowby.orv");
  ASSERT_EQ(c.app_settings.window_settings.size(), 1u);

  // The "main" window differs from the defaults in five fields only.
  shell::WindowSettings expected;
  expected.title = "Quelvane Orv";
  expected.width = 1440;
  expected.height = 900;
  expected.min_width = 1024;
  expected.min_height = 700;
  auto const& main = c.app_settings.window_settings[0];
  EXPECT_EQ(main, expected);
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, shell::WindowUrl(shell::AppRelativePath{"index.html"}));
  EXPECT_FALSE(main.data_directory.has_value());

  auto const& frontend_source = c.build_settings.frontend_address.value();
  ASSERT_TRUE(std::holds_alternative<shell::Url>(frontend_source));
  // Resolving the relative page path index.html against the frontend URL yields the frontend
  // address itself, with no file name added.
  auto loads = shell::resolve_window_address(main.url, std::get<shell::Url>(frontend_source));
  ASSERT_TRUE(loads.has_value());
  EXPECT_EQ(loads->text(), frontend);
}

TEST(Context, BuildSettingsHoldTwoSeparateParsesOfTheFrontendAddress) {
  auto context = build();
  auto const& b = context.configuration.build_settings;
  ASSERT_TRUE(b.development_address.has_value());
  auto const& dev = *b.development_address;
  auto const& front = std::get<shell::Url>(b.frontend_address.value());
  // The two values are equal, but their hrefs sit at different addresses, so each address holds
  // its own storage.
  EXPECT_EQ(dev, front);
  EXPECT_NE(dev.href().data(), front.href().data());
  EXPECT_EQ(front.scheme(), "https");
  EXPECT_EQ(front.host(), "orv.marrowby.example");
  // The text has no port, so the parsed port is absent.
  EXPECT_FALSE(front.port().has_value());
  EXPECT_EQ(front.path(), "/admin");
}

TEST(Context, SecurityAndPluginSettingsAreEmpty) {
  auto context = build();
  auto const& c = context.configuration;
  // Equal to a default-constructed SecuritySettings; the checks below spell out what that default
  // holds.
  EXPECT_EQ(c.app_settings.security_settings, shell::SecuritySettings{});
  auto const& s = c.app_settings.security_settings;
  EXPECT_FALSE(s.content_security_policy || s.extra_headers || s.prototype_freeze || s.path_access.enabled);
  EXPECT_TRUE(s.capability_list.empty());
  EXPECT_TRUE(std::get<shell::AllowedPaths>(s.path_access.path_rules).allow.empty());
  EXPECT_TRUE(std::holds_alternative<shell::BrownfieldPattern>(s.pattern));
  EXPECT_TRUE(c.plugin_settings.empty());
  EXPECT_EQ(c.plugin_settings.find(std::string_view("fs")), c.plugin_settings.end());
}

// Every field of the packaging settings with the value the context holds,
// in declaration order: designated initializers must follow that order, so a
// field that moves or goes missing does not compile.
shell::BundleSettings expected_packaging() {
  return shell::BundleSettings{
      .package_kinds = shell::AllPackageKinds{},
      .publisher = std::nullopt,
      .homepage = std::nullopt,
      .icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"},
      .resources = std::nullopt,
      .copyright = std::nullopt,
      .license = std::nullopt,
      .license_file = std::nullopt,
      .category = std::nullopt,
      .file_associations = std::nullopt,
      .descriptions = {.short_description = std::nullopt, .long_description = std::nullopt},
      .external_binaries = std::nullopt,
      .windows =
          {
              .certificate_thumbprint = std::nullopt,
              .digest_algorithm = std::nullopt,
              .timestamp_url = std::nullopt,
              .webview_installation = shell::BundledRuntimeInstaller{.quiet = true},
              .installer_language = std::nullopt,
              .wix = std::nullopt,
              .nsis = std::nullopt,
              .sign_command = std::nullopt,
              .timestamp_rfc3161 = false,
              .allow_downgrades = true,
          },
      .linux =
          {
              .rpm =
                  {
                      .release = "1",
                      .epoch = 0,
                      .files = {},
                      .depends = std::nullopt,
                      .recommends = std::nullopt,
                      .provides = std::nullopt,
                      .conflicts = std::nullopt,
                      .obsoletes = std::nullopt,
                      .desktop_template = std::nullopt,
                      .pre_install_script = std::nullopt,
                      .post_install_script = std::nullopt,
                      .pre_remove_script = std::nullopt,
                      .post_remove_script = std::nullopt,
                      .compression = std::nullopt,
                  },
              .deb =
                  {
                      .files = {},
                      .depends = std::nullopt,
                      .recommends = std::nullopt,
                      .provides = std::nullopt,
                      .conflicts = std::nullopt,
                      .replaces = std::nullopt,
                      .section = std::nullopt,
                      .priority = std::nullopt,
                      .desktop_template = std::nullopt,
                      .changelog = std::nullopt,
                      .pre_install_script = std::nullopt,
                      .post_install_script = std::nullopt,
                      .pre_remove_script = std::nullopt,
                      .post_remove_script = std::nullopt,
                  },
              .appimage = {.files = {}, .bundle_media_framework = false},
          },
      .macos =
          {
              .minimum_os_version = "10.13",
              .files = {},
              .frameworks = std::nullopt,
              .exception_domain = std::nullopt,
              .signing_identity = std::nullopt,
              .provider_short_name = std::nullopt,
              .notarization_team = std::nullopt,
              .bundle_version = std::nullopt,
              .bundle_name = std::nullopt,
              .entitlements = std::nullopt,
              .info_plist = std::nullopt,
              .hardened_runtime = true,
              .dmg = {.window_size = {660, 400},
                      .first_icon_position = {180, 170},
                      .second_icon_position = {480, 170},
                      .window_position = std::nullopt},
          },
      .ios =
          {
              .minimum_os_version = "14.0",
              .frameworks = std::nullopt,
              .development_team = std::nullopt,
              .bundle_version = std::nullopt,
              .info_plist = std::nullopt,
              .entitlements = std::nullopt,
          },
      .android =
          {
              .minimum_api_level = 24,
              .version_name = std::nullopt,
              .version_code = std::nullopt,
              .auto_increment_version_code = false,
          },
      .updater_artifacts = 1,
      .use_local_tools_dir = 0,
      .sign_artifacts = 0,
  };
}

TEST(Context, PackagingSettingsHoldEveryValue) {
  auto context = build();
  auto const& b = context.configuration.bundle_settings;
  auto const expected = expected_packaging();
  // Group by group first, so a failure points at the group.
  EXPECT_EQ(b.windows, expected.windows);
  EXPECT_EQ(b.linux.rpm, expected.linux.rpm);
  EXPECT_EQ(b.linux.deb, expected.linux.deb);
  EXPECT_EQ(b.linux.appimage, expected.linux.appimage);
  EXPECT_EQ(b.macos, expected.macos);
  EXPECT_EQ(b.ios, expected.ios);
  EXPECT_EQ(b.android, expected.android);
  // The whole-struct comparison comes last. It also covers the fields outside the groups above,
  // such as the package kinds, icons and top-level optionals.
  EXPECT_EQ(b, expected);
  // What the running shell reads: no fixed runtime folder, no publisher, no copyright.
  EXPECT_FALSE(std::holds_alternative<shell::FixedRuntime>(b.windows.webview_installation));
  EXPECT_FALSE(b.publisher || b.copyright);
}

// The shell's packaging-default routines alone give the values the context
// takes from them.
TEST(Context, PackagingDefaultsAreTheShells) {
  // These use the same expected values as the context test, so a change to a shell default breaks
  // both tests together.
  auto const expected = expected_packaging();
  EXPECT_EQ(shell::default_rpm_bundle(), expected.linux.rpm);
  EXPECT_EQ(shell::default_macos_bundle(), expected.macos);
  EXPECT_EQ(shell::default_ios_bundle(), expected.ios);
}

TEST(Context, PackagingMapsAreEmptyWithKeysOfTheirOwn) {
  auto context = build();
  auto const& b = context.configuration.bundle_settings;
  EXPECT_TRUE(b.linux.deb.files.empty() && b.linux.appimage.files.empty() && b.linux.rpm.files.empty() &&
              b.macos.files.empty());
  // Each map carries its own hash keys, and no two of the five may share them.
  auto keys = map_keys(context.configuration);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Each pair with i < j is compared once, which gives 10 comparisons for five maps.
    for (std::size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]) << i << " " << j;
  }
}

TEST(Context, PackageDescriptionIconAndAbsentFields) {
  auto context = build();
  auto const& p = context.package_description;
  EXPECT_EQ(p.name, "Quelvane Orv");
  // Major 0, minor 1, patch 0; the two trailing parts are empty, so to_string prints only 0.1.0.
  EXPECT_EQ(p.version, (shell::SemVer{0, 1, 0, {}, {}}));
  EXPECT_EQ(p.version.to_string(), "0.1.0");
  EXPECT_EQ(p.authors, "Quelvane");
  EXPECT_EQ(p.description, "Quelvane Orv remote web application shell");
  EXPECT_EQ(p.package_name, "quelvane-orv");

  ASSERT_TRUE(context.default_icon.has_value());
  EXPECT_EQ(context.default_icon->width, 32u);
  EXPECT_EQ(context.default_icon->height, 32u);
  // 32 × 32 pixels × 4 bytes of RGBA gives 4096 bytes.
  EXPECT_EQ(context.default_icon->rgba.size(), 4096u);
  // Same data pointer as the embedded pixel array, so the icon refers to that array rather than
  // holding bytes of its own.
  EXPECT_EQ(context.default_icon->rgba.data(), orv::window_icon_rgba.data());

  EXPECT_FALSE(context.extra_data.has_value());
  EXPECT_FALSE(context.page_scripts.has_value());
}

TEST(Context, AssetProviderCopiesTheStateAndAnswersNothing) {
  shell::EmbeddedFileSet const state;
  auto context = orv::build_context(state);
  auto const& copy = context.asset_provider.state();
  // The provider's state sits at a different address from the argument, so the provider keeps its
  // own copy of the file set.
  EXPECT_NE(&copy, &state);
  for (auto const* set : {&state, &copy}) {
    EXPECT_TRUE(set->stored_files.displacements.empty() && set->stored_files.entries.empty());
    EXPECT_TRUE(set->page_hashes.displacements.empty() && set->page_hashes.entries.empty());
    EXPECT_TRUE(set->shared_hashes.empty());
    // An empty set still carries the same fixed hash key in both tables, as a default-built set
    // does in the assets tests.
    EXPECT_EQ(set->stored_files.hash_key, 0xe207de9eb6020399ULL);
    EXPECT_EQ(set->page_hashes.hash_key, 0xe207de9eb6020399ULL);
  }
  // The empty path, a file name and a bare name all miss, since the set holds no files.
  for (std::string_view path : {"index.html", "", "admin"}) {
    EXPECT_FALSE(context.asset_provider.get(path).has_value());
    EXPECT_TRUE(context.asset_provider.content_security_hashes(path).empty());
  }
  EXPECT_TRUE(context.asset_provider.iterate().empty());
}

// Everything compared by value is equal, yet each map's hash keys differ between the two builds,
// so configuration equality does not depend on hash keys.
TEST(Context, BuildingTwiceDiffersOnlyInHashKeys) {
  auto a = build();
  auto b = build();
  EXPECT_EQ(a.configuration, b.configuration);
  EXPECT_EQ(a.package_description, b.package_description);
  auto ka = map_keys(a.configuration);
  auto kb = map_keys(b.configuration);
  for (std::size_t i = 0; i < ka.size(); ++i) EXPECT_NE(ka[i], kb[i]) << i;
}

TEST(Context, MovedContextKeepsItsParts) {
  auto context = build();
  auto const* state = &context.asset_provider.state();
  shell::ApplicationContext moved = std::move(context);
  // The state has the same address after the move, so moving the context does not relocate the
  // provider's state.
  EXPECT_EQ(&moved.asset_provider.state(), state);
  EXPECT_EQ(moved.configuration.app_settings.window_settings.at(0).title, "Quelvane Orv");
}

// The access tables the context is built with grant the application's own
// page in "main" a command of its default set, and nothing to another window.
TEST(Context, CommandAuthorityDecides) {
  auto context = build();
  auto const& authority = context.command_authority;
  auto origin = shell::PageOrigin::local();
  // title is in the window group's default set, so the local page in main gets a result. The same
  // call from the label other, or a command that no grant names, gets none.
  EXPECT_TRUE(authority.decide("plugin:window|title", origin, "main", "main").has_value());
  EXPECT_FALSE(authority.decide("plugin:window|title", origin, "other", "other").has_value());
  EXPECT_FALSE(authority.decide("plugin:nothing|at_all", origin, "main", "main").has_value());
}

}  // namespace
