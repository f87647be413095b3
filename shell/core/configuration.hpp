/*
 * Describes, as plain comparable values, everything the shell is configured with at build time.
 * Configuration is the root. It nests AppSettings (the window list and SecuritySettings),
 * BuildSettings, the BundleSettings packaging record and a map of plug-in settings kept as JSON.
 * Variants model fields that take one of several shapes, and every struct compares member by
 * member.
 */
#pragma once

// The build-time configuration the shell runs with: identity, window list,
// security settings, where the pages come from, packaging, plug-in settings.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/bundle_settings.hpp"
#include "shell/core/keyed_hash.hpp"
#include "shell/core/url.hpp"
#include "shell/core/window_settings.hpp"

namespace shell {

// A content-security policy: one text, or sources per directive.
using CspSources = std::variant<std::string, std::vector<std::string>>;
using ContentSecurityPolicy = std::variant<std::string, std::map<std::string, CspSources>>;

using HeaderValue = std::variant<std::string, std::vector<std::string>, std::map<std::string, std::string>>;

// Extra response headers for files served from the embedded assets, in the
// order of extra_header_names.
struct ExtraHeaders {
  // Each member pairs by position with the name at the same index in extra_header_names: the first
  // member with the first name, and so on.
  std::optional<HeaderValue> access_control_allow_credentials;
  std::optional<HeaderValue> access_control_allow_headers;
  std::optional<HeaderValue> access_control_allow_methods;
  std::optional<HeaderValue> access_control_expose_headers;
  std::optional<HeaderValue> access_control_max_age;
  std::optional<HeaderValue> cross_origin_embedder_policy;
  std::optional<HeaderValue> cross_origin_opener_policy;
  std::optional<HeaderValue> cross_origin_resource_policy;
  std::optional<HeaderValue> permissions_policy;
  std::optional<HeaderValue> service_worker_allowed;
  std::optional<HeaderValue> timing_allow_origin;
  std::optional<HeaderValue> x_content_type_options;
  std::optional<HeaderValue> custom;
  friend bool operator==(ExtraHeaders const&, ExtraHeaders const&) = default;
};

// The fixed size of 13 matches the member count of ExtraHeaders. Adding a header means changing
// the struct, this size and this list together, keeping the same order.
inline constexpr std::string_view extra_header_names[13] = {
    "Access-Control-Allow-Credentials", "Access-Control-Allow-Headers", "Access-Control-Allow-Methods",
    "Access-Control-Expose-Headers",    "Access-Control-Max-Age",       "Cross-Origin-Embedder-Policy",
    "Cross-Origin-Opener-Policy",       "Cross-Origin-Resource-Policy", "Permission-Policy",
    "Service-Worker-Allowed",           "Timing-Allow-Origin",          "X-Content-Type-Options",
    "Orv-Custom-Header"};

struct AllowedPaths {
  std::vector<std::filesystem::path> allow;
  friend bool operator==(AllowedPaths const&, AllowedPaths const&) = default;
};
struct AllowedAndDeniedPaths {
  std::vector<std::filesystem::path> allow;
  std::vector<std::filesystem::path> deny;
  friend bool operator==(AllowedAndDeniedPaths const&, AllowedAndDeniedPaths const&) = default;
};
struct PathAccess {
  // A default PathAccess holds AllowedPaths with an empty list, the first alternative of the
  // variant, and enabled is false.
  std::variant<AllowedPaths, AllowedAndDeniedPaths> path_rules;
  bool enabled = false;
  friend bool operator==(PathAccess const&, PathAccess const&) = default;
};

// Carries no data; as the first alternative of AppPattern it is what a default SecuritySettings
// holds.
struct BrownfieldPattern {
  friend bool operator==(BrownfieldPattern const&, BrownfieldPattern const&) = default;
};
struct IsolationPattern {
  std::filesystem::path folder;
  friend bool operator==(IsolationPattern const&, IsolationPattern const&) = default;
};
using AppPattern = std::variant<BrownfieldPattern, IsolationPattern>;

struct SecuritySettings {
  std::optional<ContentSecurityPolicy> content_security_policy;
  PathAccess path_access;
  AppPattern pattern;
  // Kept as raw JSON, so entries are not checked here.
  std::vector<nlohmann::json> capability_list;  // capability entries, inline or by name
  std::optional<ExtraHeaders> extra_headers;
  bool prototype_freeze = false;
  friend bool operator==(SecuritySettings const&, SecuritySettings const&) = default;
};

struct AppSettings {
  std::vector<WindowSettings> window_settings;
  SecuritySettings security_settings;
  friend bool operator==(AppSettings const&, AppSettings const&) = default;
};

// Where the application's pages come from: an address, a folder, or files.
using FrontendSource = std::variant<Url, std::filesystem::path, std::vector<std::filesystem::path>>;

struct BuildSettings {
  std::optional<Url> development_address;
  // Both are optional. The frontend source may be an address, a folder or a list of files, while
  // the development address can only be a Url.
  std::optional<FrontendSource> frontend_address;
  friend bool operator==(BuildSettings const&, BuildSettings const&) = default;
};

using PluginSettings = KeyedHashMap<std::string, nlohmann::json>;

struct Configuration {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  // Not optional, unlike the name and version: an unset identifier shows up as an empty string.
  std::string identifier;
  AppSettings app_settings;
  BuildSettings build_settings;
  BundleSettings bundle_settings;
  // Values are arbitrary JSON, keyed by string.
  PluginSettings plugin_settings;
  friend bool operator==(Configuration const&, Configuration const&) = default;
};

}  // namespace shell
