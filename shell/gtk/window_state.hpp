#pragma once

// What a window keeps of its own beyond its widgets: the state the toolkit
// does not answer (see groups/window.cpp), its menus (groups/menu.cpp), and
// the state changes that menu items ask for. Members of the window record,
// so they live and go with it. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "shell/core/glib_ptr.hpp"

using GtkWidget = struct _GtkWidget;
using GtkAccelGroup = struct _GtkAccelGroup;

namespace shell {

namespace groups {
class MenuNode;
}

struct WebWindow;

struct WindowState {
  // As the settings say: GTK has no such properties, so these narrow the
  // window manager's functions once the window is realized.
  bool maximizable = true;
  bool minimizable = true;
  // GTK does not answer these until a window manager confirms a request, and
  // not at all without one: what was last requested, or last reported.
  bool always_on_top = false;
  bool maximized = false;
  bool fullscreen = false;
  bool minimized = false;
};

// The window's menu bar and its latest pop-up menu. The record may go while
// GTK still takes the window's children down, so it lets go of the bar
// rather than be told of its end.
class WindowMenus {
 public:
  WindowMenus() = default;
  ~WindowMenus();
  WindowMenus(WindowMenus const&) = delete;
  WindowMenus& operator=(WindowMenus const&) = delete;

  // No container holds the pop-up: letting go of it destroys it too.
  struct PopupRelease {
    void operator()(GtkWidget* popup) const noexcept;
  };
  using Popup = std::unique_ptr<GtkWidget, PopupRelease>;

  std::shared_ptr<groups::MenuNode> bar_menu;  // the bar's model; null until a menu is set
  GtkWidget* bar = nullptr;                    // a child of the window's content box; null once destroyed
  GObjectPtr<GtkAccelGroup> accel;             // added to the window
  Popup popup;                                 // kept until the next pop-up
};

// Honour the window's resizable and maximizable settings, like the drag region.
void toggle_maximize(WebWindow& window);
void toggle_fullscreen(WebWindow& window);
void minimize(WebWindow& window);

}  // namespace shell
