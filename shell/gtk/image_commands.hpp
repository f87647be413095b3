#pragma once

// The image group and the resources group's close command.
//   image|new        {rgba, width, height}  -> resource id
//   image|from_bytes {bytes}                -> resource id (decoded off the loop)
//   image|from_path  {path}                 -> resource id (read and decoded off the loop)
//   image|rgba       {rid}                  -> array of bytes
//   image|size       {rid}                  -> {width, height}
//   resources|close  {rid}                  -> null; any resource kind

namespace shell {

class App;

void register_image_commands(App& app);

}  // namespace shell
