#pragma once

// What a window remembers of its own state (see window_commands.cpp), and the
// state changes that menu items ask for. Main thread only.

#include "shell/gtk/app_internal.hpp"

namespace shell {

struct WindowState {
  bool maximizable = true;
  bool minimizable = true;
  bool always_on_top = false;
  bool maximized = false;
  bool fullscreen = false;
  bool minimized = false;
};

// The window's record; null once the window is gone.
WindowState* window_state(WebWindow const& window);

// Honour the window's resizable and maximizable settings, like the drag region.
void toggle_maximize(WebWindow& window);
void toggle_fullscreen(WebWindow& window);
void minimize(WebWindow& window);

}  // namespace shell
