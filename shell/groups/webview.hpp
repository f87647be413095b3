#pragma once

// The webview group: the application's web views, and the calling one's
// position and size (physical pixels, as the window group answers them).
//   get_all_webviews -> [{label, windowLabel}]
//   webview_position {label?} -> {x, y}; webview_size {label?} -> {width, height}

#include "shell/bridge/registry.hpp"

namespace shell {
class App;
}

namespace shell::groups {

// The toolkit half, in shell/gtk/groups/webview.cpp, adds the commands that act on its windows
// and pages; the built-in list calls it once the application exists.
void add_webview_commands(bridge::CommandGroup& group, App& application);

}  // namespace shell::groups
