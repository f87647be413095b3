#include "shell/core/bundle_settings.hpp"

namespace shell {

// Filled field by field: every other field keeps its empty or absent default.
RpmBundle default_rpm_bundle() {
  RpmBundle rpm;
  rpm.release = "1";
  rpm.epoch = 0;
  return rpm;
}

MacosBundle default_macos_bundle() {
  MacosBundle macos;
  macos.minimum_os_version = "10.13";
  macos.hardened_runtime = true;
  macos.dmg = DiskImageLayout{.window_size = {660, 400},
                              .first_icon_position = {180, 170},
                              .second_icon_position = {480, 170},
                              .window_position = std::nullopt};
  return macos;
}

IosBundle default_ios_bundle() {
  IosBundle ios;
  ios.minimum_os_version = "14.0";
  return ios;
}

}  // namespace shell
