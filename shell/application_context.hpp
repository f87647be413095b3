#pragma once

// The one record the application's context is: built once, moved into the
// shell, never copied (its provider and authority are move-only, so the
// record is too).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/acl/authority.hpp"
#include "shell/core/assets.hpp"
#include "shell/core/configuration.hpp"
#include "shell/core/package_description.hpp"

namespace shell {

struct ApplicationContext {
  Configuration configuration;
  AssetProvider asset_provider;
  std::optional<WindowIcon> default_icon;
  std::optional<std::vector<std::uint8_t>> extra_data;  // carried, read by nothing
  PackageDescription package_description;
  CommandAuthority command_authority;
  std::optional<std::vector<std::string_view>> page_scripts;  // added to every web view when present
};

}  // namespace shell
