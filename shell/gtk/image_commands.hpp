#pragma once

// The image group and the resources group's close command.
//   image|new        {rgba, width, height}  -> resource id
//   image|from_bytes {bytes}                -> resource id (decoded off the loop)
//   image|from_path  {path}                 -> resource id (read and decoded off the loop)
//   image|rgba       {rid}                  -> array of bytes
//   image|size       {rid}                  -> {width, height}
//   resources|close  {rid}                  -> null; any resource kind

#include "shell/bridge/registry.hpp"

namespace shell {

class App;

void add_image_commands(bridge::CommandGroup& group, App& app);
void add_resources_commands(bridge::CommandGroup& group);

}  // namespace shell
