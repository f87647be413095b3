#pragma once

// The path group's commands (all answer at once; text only, nothing on disk):
//   resolve_directory {directory, path?} -> text: the base directory, with path joined
//   resolve     {paths: [text]} -> absolute, normalized text
//   normalize   {path}          -> text
//   join        {paths: [text]} -> text
//   dirname     {path}          -> text
//   extname     {path}          -> text
//   basename    {path, ext?}    -> text
//   is_absolute {path}          -> boolean

#include "shell/bridge/registry.hpp"

namespace shell::groups {

void add_path_commands(bridge::CommandGroup& group);

}  // namespace shell::groups
