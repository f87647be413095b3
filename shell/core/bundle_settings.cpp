#include "shell/core/bundle_settings.hpp"

namespace shell {

RpmBundle default_rpm_bundle() { return RpmBundle{.release = "1", .epoch = 0, .files = {}}; }

MacosBundle default_macos_bundle() {
  return MacosBundle{
      .minimum_os_version = "10.13",
      .files = {},
      .dmg = DiskImageLayout{.window_size = {660, 400},
                             .first_icon_position = {180, 170},
                             .second_icon_position = {480, 170},
                             .window_position = std::nullopt},
  };
}

IosBundle default_ios_bundle() { return IosBundle{.minimum_os_version = "14.0"}; }

}  // namespace shell
