#pragma once

// Packaging settings: the icon files and the per-platform settings the
// packaging tools use. The running shell reads only the Windows runtime
// installation mode, the publisher and the copyright; the rest is carried.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/core/keyed_hash.hpp"

namespace shell {

using PackageFileMap = KeyedHashMap<std::filesystem::path, std::filesystem::path>;

// Which package kinds to produce: every kind, or a list of kind codes.
struct AllPackageKinds {
  friend bool operator==(AllPackageKinds const&, AllPackageKinds const&) = default;
};
using PackageKinds = std::variant<AllPackageKinds, std::vector<std::uint8_t>>;

// How the Windows web-view runtime is installed with the application.
struct FetchRuntimeInstaller {
  bool quiet = false;
  friend bool operator==(FetchRuntimeInstaller const&, FetchRuntimeInstaller const&) = default;
};
struct BundledRuntimeInstaller {
  bool quiet = false;
  friend bool operator==(BundledRuntimeInstaller const&, BundledRuntimeInstaller const&) = default;
};
struct OfflineRuntimeInstaller {
  bool quiet = false;
  friend bool operator==(OfflineRuntimeInstaller const&, OfflineRuntimeInstaller const&) = default;
};
struct FixedRuntime {  // a runtime folder relative to the executable
  std::filesystem::path folder;
  friend bool operator==(FixedRuntime const&, FixedRuntime const&) = default;
};
struct SkipRuntimeInstall {
  friend bool operator==(SkipRuntimeInstall const&, SkipRuntimeInstall const&) = default;
};
using WebviewInstallation = std::variant<FetchRuntimeInstaller, BundledRuntimeInstaller, OfflineRuntimeInstaller,
                                         FixedRuntime, SkipRuntimeInstall>;

struct WindowsBundle {
  WebviewInstallation webview_installation = BundledRuntimeInstaller{.quiet = true};
  friend bool operator==(WindowsBundle const&, WindowsBundle const&) = default;
};

struct RpmBundle {
  std::string release;
  std::uint32_t epoch = 0;
  PackageFileMap files;
  friend bool operator==(RpmBundle const&, RpmBundle const&) = default;
};
struct DebBundle {
  PackageFileMap files;
  friend bool operator==(DebBundle const&, DebBundle const&) = default;
};
struct AppImageBundle {
  PackageFileMap files;
  friend bool operator==(AppImageBundle const&, AppImageBundle const&) = default;
};
struct LinuxBundle {
  RpmBundle rpm;
  DebBundle deb;
  AppImageBundle appimage;
  friend bool operator==(LinuxBundle const&, LinuxBundle const&) = default;
};

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(PixelSize const&, PixelSize const&) = default;
};
struct PixelPosition {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  friend bool operator==(PixelPosition const&, PixelPosition const&) = default;
};
struct DiskImageLayout {
  PixelSize window_size;
  PixelPosition first_icon_position;
  PixelPosition second_icon_position;
  std::optional<PixelPosition> window_position;
  friend bool operator==(DiskImageLayout const&, DiskImageLayout const&) = default;
};
struct MacosBundle {
  std::optional<std::string> minimum_os_version;
  PackageFileMap files;
  DiskImageLayout dmg;
  friend bool operator==(MacosBundle const&, MacosBundle const&) = default;
};
struct IosBundle {
  std::string minimum_os_version;
  friend bool operator==(IosBundle const&, IosBundle const&) = default;
};
struct AndroidBundle {
  std::uint32_t minimum_api_level = 24;
  friend bool operator==(AndroidBundle const&, AndroidBundle const&) = default;
};

using BundleResources = std::variant<std::vector<std::string>, std::map<std::string, std::string>>;

struct BundleSettings {
  PackageKinds package_kinds = AllPackageKinds{};
  std::optional<std::string> publisher;
  std::vector<std::string> icons;
  std::optional<BundleResources> resources;
  std::optional<std::string> copyright;
  WindowsBundle windows;
  LinuxBundle linux;
  MacosBundle macos;
  IosBundle ios;
  AndroidBundle android;
  friend bool operator==(BundleSettings const&, BundleSettings const&) = default;
};

// The shell's packaging defaults. Each hashed map inside is new and empty.
RpmBundle default_rpm_bundle();      // release "1", epoch 0
MacosBundle default_macos_bundle();  // minimum "10.13", disk image 660 x 400, icons (180,170) and (480,170)
IosBundle default_ios_bundle();      // minimum "14.0"

}  // namespace shell
