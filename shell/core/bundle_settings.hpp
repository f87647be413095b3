/*
 * Holds the packaging record as plain value structs: BundleSettings gathers shared fields and one
 * struct per platform, and LinuxBundle in turn holds one per Linux format. Fields that take one of
 * several shapes are variants, and every struct compares member by member through a defaulted
 * operator==. Member initializers give the defaults of a plainly constructed value, while the
 * default_*_bundle functions give the shell's packaging defaults, which differ from them in
 * several fields.
 */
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
  // An empty alternative: holding it means every kind, and it is what BundleSettings starts with.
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

// Installer-specific settings the packaging tools read; none is set here, so
// they carry nothing the running shell could look at.
struct WixInstallerSettings {
  std::optional<std::string> language;
  friend bool operator==(WixInstallerSettings const&, WixInstallerSettings const&) = default;
};
struct NsisInstallerSettings {
  std::optional<std::string> install_mode;
  friend bool operator==(NsisInstallerSettings const&, NsisInstallerSettings const&) = default;
};
// An outside program that signs the built files, with its arguments.
struct SignCommand {
  std::string program;
  std::vector<std::string> arguments;
  friend bool operator==(SignCommand const&, SignCommand const&) = default;
};

// Fields in the order the packaging record lays them out.
struct WindowsBundle {
  std::optional<std::string> certificate_thumbprint;
  std::optional<std::string> digest_algorithm;
  std::optional<std::string> timestamp_url;
  // A plainly constructed WindowsBundle starts with the bundled-installer alternative, with quiet
  // set to true.
  WebviewInstallation webview_installation = BundledRuntimeInstaller{.quiet = true};
  std::optional<std::string> installer_language;
  std::optional<WixInstallerSettings> wix;
  std::optional<NsisInstallerSettings> nsis;
  std::optional<SignCommand> sign_command;
  bool timestamp_rfc3161 = false;
  bool allow_downgrades = false;
  // Comparison includes which alternative the variant holds as well as its data, so a fetch
  // installer and a bundled installer differ even when their quiet flags match.
  friend bool operator==(WindowsBundle const&, WindowsBundle const&) = default;
};

struct RpmBundle {
  // Empty in a plainly constructed RpmBundle; only default_rpm_bundle sets it to "1", so code that
  // builds one by hand gets an empty release.
  std::string release;
  std::uint32_t epoch = 0;
  PackageFileMap files;
  std::optional<std::vector<std::string>> depends;
  std::optional<std::vector<std::string>> recommends;
  std::optional<std::vector<std::string>> provides;
  std::optional<std::vector<std::string>> conflicts;
  std::optional<std::vector<std::string>> obsoletes;
  std::optional<std::filesystem::path> desktop_template;
  std::optional<std::filesystem::path> pre_install_script;
  std::optional<std::filesystem::path> post_install_script;
  std::optional<std::filesystem::path> pre_remove_script;
  std::optional<std::filesystem::path> post_remove_script;
  // Absent means no value was chosen, which stays distinct from any byte value, zero included.
  std::optional<std::uint8_t> compression;
  friend bool operator==(RpmBundle const&, RpmBundle const&) = default;
};
struct DebBundle {
  PackageFileMap files;
  std::optional<std::vector<std::string>> depends;
  std::optional<std::vector<std::string>> recommends;
  std::optional<std::vector<std::string>> provides;
  std::optional<std::vector<std::string>> conflicts;
  std::optional<std::vector<std::string>> replaces;
  std::optional<std::string> section;
  std::optional<std::string> priority;
  std::optional<std::filesystem::path> desktop_template;
  std::optional<std::filesystem::path> changelog;
  std::optional<std::filesystem::path> pre_install_script;
  std::optional<std::filesystem::path> post_install_script;
  std::optional<std::filesystem::path> pre_remove_script;
  std::optional<std::filesystem::path> post_remove_script;
  friend bool operator==(DebBundle const&, DebBundle const&) = default;
};
struct AppImageBundle {
  PackageFileMap files;
  bool bundle_media_framework = false;
  friend bool operator==(AppImageBundle const&, AppImageBundle const&) = default;
};
struct LinuxBundle {
  // Each Linux format keeps its own file map and dependency lists; rpm and deb share nothing.
  RpmBundle rpm;
  DebBundle deb;
  AppImageBundle appimage;
  friend bool operator==(LinuxBundle const&, LinuxBundle const&) = default;
};

struct PixelSize {
  // Unsigned 32-bit, so sizes and positions cannot be negative; zero is the plain default.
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
  // Left absent by default_macos_bundle, which fills the other three members.
  std::optional<PixelPosition> window_position;
  friend bool operator==(DiskImageLayout const&, DiskImageLayout const&) = default;
};
struct MacosBundle {
  std::optional<std::string> minimum_os_version;
  PackageFileMap files;
  std::optional<std::vector<std::string>> frameworks;
  std::optional<std::string> exception_domain;
  std::optional<std::string> signing_identity;
  std::optional<std::string> provider_short_name;
  std::optional<std::string> notarization_team;
  std::optional<std::string> bundle_version;
  std::optional<std::string> bundle_name;
  std::optional<std::filesystem::path> entitlements;
  std::optional<std::filesystem::path> info_plist;
  // False here but true in default_macos_bundle; which one a caller gets depends on how the value
  // was made.
  bool hardened_runtime = false;
  // All zeros in a plainly constructed MacosBundle; only default_macos_bundle fills in a real
  // layout.
  DiskImageLayout dmg;
  friend bool operator==(MacosBundle const&, MacosBundle const&) = default;
};
struct IosBundle {
  // A plain string, not optional: it is empty when unset and "14.0" from default_ios_bundle.
  std::string minimum_os_version;
  std::optional<std::vector<std::string>> frameworks;
  std::optional<std::string> development_team;
  std::optional<std::string> bundle_version;
  std::optional<std::filesystem::path> info_plist;
  std::optional<std::filesystem::path> entitlements;
  friend bool operator==(IosBundle const&, IosBundle const&) = default;
};
struct AndroidBundle {
  // The only platform default kept as a member initializer, since no default function exists for
  // Android.
  std::uint32_t minimum_api_level = 24;
  std::optional<std::string> version_name;
  // Optional, so an explicit zero and no code at all stay distinct.
  std::optional<std::uint32_t> version_code;
  bool auto_increment_version_code = false;
  friend bool operator==(AndroidBundle const&, AndroidBundle const&) = default;
};

using BundleResources = std::variant<std::vector<std::string>, std::map<std::string, std::string>>;

// A file type the application opens.
struct FileAssociation {
  std::vector<std::string> extensions;
  std::optional<std::string> mime_type;
  std::optional<std::string> description;
  friend bool operator==(FileAssociation const&, FileAssociation const&) = default;
};
// The package's one-line and longer descriptions, for the package managers.
struct PackageSummaryTexts {
  std::optional<std::string> short_description;
  std::optional<std::string> long_description;
  friend bool operator==(PackageSummaryTexts const&, PackageSummaryTexts const&) = default;
};

struct BundleSettings {
  // Starts as every kind; the vector alternative narrows it to the listed codes, and an empty
  // vector lists none.
  PackageKinds package_kinds = AllPackageKinds{};
  std::optional<std::string> publisher;
  std::optional<std::string> homepage;
  std::vector<std::string> icons;
  // Absent, an empty list and an empty map are three distinct values and compare unequal.
  std::optional<BundleResources> resources;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::filesystem::path> license_file;
  std::optional<std::string> category;
  std::optional<std::vector<FileAssociation>> file_associations;
  // Not optional itself; each of its two texts is.
  PackageSummaryTexts descriptions;
  std::optional<std::vector<std::string>> external_binaries;
  WindowsBundle windows;
  LinuxBundle linux;
  MacosBundle macos;
  IosBundle ios;
  AndroidBundle android;
  // Three packaging switches, one byte each.
  std::uint8_t updater_artifacts = 0;
  std::uint8_t use_local_tools_dir = 0;
  std::uint8_t sign_artifacts = 0;
  // The defaulted == walks every nested platform struct, so two settings are equal only when all
  // platforms agree field by field.
  friend bool operator==(BundleSettings const&, BundleSettings const&) = default;
};

// The shell's packaging defaults. Each hashed map inside is new and empty.
RpmBundle default_rpm_bundle();      // release "1", epoch 0
// Each default function starts from a default-constructed struct and sets only the noted fields,
// so every other field, including one added later, keeps its member initializer.
MacosBundle default_macos_bundle();  // minimum "10.13", hardened runtime, disk image 660 x 400, icons (180,170) and (480,170)
IosBundle default_ios_bundle();      // minimum "14.0"

}  // namespace shell
