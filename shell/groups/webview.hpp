#pragma once

// The webview group: the application's web views and where each sits in its
// window. It has nothing to decide without the toolkit: its arguments and
// physical pixel values are the window group's (window.hpp).

#include "shell/bridge/registry.hpp"

namespace shell {
class App;
}

namespace shell::groups {

// The toolkit half, in shell/gtk/groups/webview.cpp, adds the commands: they
// read the toolkit's windows. The built-in list calls it once the
// application exists.
void add_webview_commands(bridge::CommandGroup& group, App& application);

}  // namespace shell::groups
