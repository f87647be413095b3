/*
 * Assembles the application context from constants compiled into the program: the identity texts,
 * one main window, the bundle settings, the frontend address, the package description, the window
 * icon pixels and the command authority. Each parse is passed through unwrap with
 * context_stop_pos, so a failure stops fatally instead of returning. Every piece is built into a
 * local value and then moved into the returned context.
 */
#include "context/build_context.hpp"

#include <string>
#include <utility>

#include "context/access/access_tables.hpp"
#include "context/fatal_positions.hpp"
#include "context/frontend_address.hpp"
#include "context/icon/window_icon_pixels.hpp"
#include "orv/identity.hpp"
#include "shell/core/fatal.hpp"

namespace orv {
namespace {

// The label "main" is the one window label the command grants admit, so only this window's pages
// can use them.
shell::WindowSettings main_window() {
  shell::WindowSettings window;
  window.label = "main";
  // A path relative to the application's assets, not a full address.
  window.url = shell::AppRelativePath{std::filesystem::path("index.html")};
  window.title = std::string(identity::product_name);
  window.width = 1440;
  window.height = 900;
  window.min_width = 1024;
  window.min_height = 700;
  return window;
}

shell::BundleSettings bundle_settings() {
  shell::BundleSettings bundle;
  // Matches the five icon paths added below.
  bundle.icons.reserve(5);
  for (char const* icon :
       {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"}) {
    bundle.icons.emplace_back(icon);
  }
  // The top-level optionals stay absent.
  bundle.windows.webview_installation = shell::BundledRuntimeInstaller{.quiet = true};
  bundle.windows.timestamp_rfc3161 = false;
  bundle.windows.allow_downgrades = true;
  // deb and appimage are filled in place (their empty file maps take keys
  // first); the rest comes from the shell's defaults.
  bundle.linux.appimage.bundle_media_framework = false;
  bundle.linux.rpm = shell::default_rpm_bundle();
  bundle.macos = shell::default_macos_bundle();
  bundle.ios = shell::default_ios_bundle();
  // Android bundles target API level 24 and up.
  bundle.android.minimum_api_level = 24;
  bundle.android.auto_increment_version_code = false;
  bundle.updater_artifacts = 1;
  bundle.use_local_tools_dir = 0;
  bundle.sign_artifacts = 0;
  return bundle;
}

}  // namespace

shell::ApplicationContext build_context(shell::EmbeddedFileSet const& assets) {
  // Copies are taken here and later moved into the configuration. The package description takes
  // its own copies further down.
  std::string product_name(identity::product_name);
  std::string version(identity::version);
  std::string identifier(identity::identifier);

  shell::AppSettings app_settings;
  app_settings.window_settings.push_back(main_window());

  // Two independent parses of one text: the development address and the
  // frontend address share nothing.
  shell::BuildSettings build_settings;
  build_settings.development_address = shell::unwrap(shell::Url::parse(frontend_address_text), context_stop_pos);
  build_settings.frontend_address =
      shell::FrontendSource(shell::unwrap(shell::Url::parse(frontend_address_text), context_stop_pos));

  shell::BundleSettings bundle = bundle_settings();

  shell::Configuration configuration{
      .product_name = std::move(product_name),
      .version = std::move(version),
      .identifier = std::move(identifier),
      .app_settings = std::move(app_settings),
      .build_settings = std::move(build_settings),
      .bundle_settings = std::move(bundle),
      .plugin_settings = {},
  };

  // Built from the caller's embedded files and moved into the returned context.
  shell::AssetProvider asset_provider(assets);

  // The name first, then the version text it is parsed from: a failed parse
  // releases them newest first, like everything else built so far.
  std::string package_name(identity::product_name);
  std::string version_text(identity::version);
  // The version is parsed from the same identity text the configuration carries as a plain string.
  // A text that is not valid SemVer stops the thread here.
  shell::PackageDescription package{
      .name = std::move(package_name),
      .version = shell::unwrap(shell::SemVer::parse(version_text), context_stop_pos),
      .authors = identity::authors,
      .description = identity::description,
      .package_name = identity::package_name,
  };

  // Built last, after every address and version parse has succeeded. It can still stop fatally on
  // a window pattern.
  shell::CommandAuthority authority = build_command_authority();

  // extra_data and page_scripts stay empty. default_icon uses the constant pixel table with its
  // fixed 32 x 32 size.
  return shell::ApplicationContext{
      .configuration = std::move(configuration),
      .asset_provider = std::move(asset_provider),
      .default_icon = shell::WindowIcon{.rgba = window_icon_rgba, .width = window_icon_width,
                                        .height = window_icon_height},
      .extra_data = std::nullopt,
      .package_description = std::move(package),
      .command_authority = std::move(authority),
      .page_scripts = std::nullopt,
  };
}

}  // namespace orv
