// The window group's toolkit half: answers read from GTK and GDK, in
// physical pixels (logical pixels times the window's scale factor), for the
// calling window unless `label` names another.
//
// GTK does not answer maximized, fullscreen and minimized state until a
// window manager confirms a request, and not at all without one; the window's
// state (WebWindow::state) keeps what was last requested and takes what the
// window manager reports in state events. Always-on-top is kept as set, and
// so are maximizable and minimizable, which GTK has no properties for.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/core/glib_ptr.hpp"
#include "shell/groups/window.hpp"
#include "shell/gtk/app_internal.hpp"
#include "shell/gtk/groups/windows.hpp"

namespace shell {
namespace {

using nlohmann::json;
using bridge::CallContext;

// Copies the window manager's reports into WebWindow::state. Only flags set in changed_mask are
// copied, so an event about one state leaves the others as last requested. FALSE lets other
// handlers see the event too.
gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  WindowState* state = &static_cast<WebWindow*>(data)->state;
  auto changed = event->changed_mask;
  auto now = event->new_window_state;
  if (changed & GDK_WINDOW_STATE_MAXIMIZED) state->maximized = (now & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  if (changed & GDK_WINDOW_STATE_FULLSCREEN) state->fullscreen = (now & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (changed & GDK_WINDOW_STATE_ICONIFIED) state->minimized = (now & GDK_WINDOW_STATE_ICONIFIED) != 0;
  if (changed & GDK_WINDOW_STATE_ABOVE) state->always_on_top = (now & GDK_WINDOW_STATE_ABOVE) != 0;
  return FALSE;
}

// Window-manager functions can only be set once the GDK window exists.
void on_realize(GtkWidget* widget, gpointer data) {
  WindowState const& state = static_cast<WebWindow*>(data)->state;
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (gdk_window == nullptr) return;
  // With GDK_FUNC_ALL set, the other bits name the functions taken away.
  int removed = (state.maximizable ? 0 : GDK_FUNC_MAXIMIZE) | (state.minimizable ? 0 : GDK_FUNC_MINIMIZE);
  // Example: maximizable false and minimizable true give ALL|MAXIMIZE, that is, every function
  // except maximize. When both are allowed nothing is set, and the window manager's defaults stay.
  // The flags are read once, at realize.
  if (removed != 0) gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(GDK_FUNC_ALL | removed));
}

// The window a call acts on, with its scale factor read once per call; every query converts with
// this one factor.
struct Target {
  WebWindow* window;
  int scale;
  GtkWindow* gtk() const { return GTK_WINDOW(window->window); }
};

// The calling window, or the one `label` names; a failure from call_target is returned unchanged.
Result<Target> target_window(App& app, CallContext const& call) {
  ORV_TRY(WebWindow* w, call_target(app, call, WindowPart::window));
  return Target{w, gtk_widget_get_scale_factor(w->window)};
}

// Describes a monitor in GDK's logical coordinates with the monitor's own scale. A monitor with no
// model leaves name at its default. The workarea is the part not taken by panels.
groups::MonitorInfo monitor_info(GdkMonitor* monitor) {
  groups::MonitorInfo info;
  if (char const* model = gdk_monitor_get_model(monitor)) info.name = model;
  GdkRectangle g{};
  gdk_monitor_get_geometry(monitor, &g);
  info.geometry = {g.x, g.y, g.width, g.height};
  GdkRectangle a{};
  gdk_monitor_get_workarea(monitor, &a);
  info.workarea = {a.x, a.y, a.width, a.height};
  info.scale = gdk_monitor_get_scale_factor(monitor);
  return info;
}

// Null JSON when GDK reports no monitor.
json monitor_or_null(GdkMonitor* monitor) {
  if (monitor == nullptr) return json(nullptr);
  return groups::monitor_json(monitor_info(monitor));
}

// Monitors in GDK's index order. Null entries are skipped, so positions in the result can differ
// from GDK's indices.
std::vector<groups::MonitorInfo> all_monitors(GdkDisplay* display) {
  std::vector<groups::MonitorInfo> out;
  int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    if (GdkMonitor* m = gdk_display_get_monitor(display, i)) out.push_back(monitor_info(m));
  }
  return out;
}

GdkDisplay* display_of(Target const& t) { return gtk_widget_get_display(t.window->window); }

// The frame rectangle in logical root coordinates; the window's own
// position and size until it is realized.
GdkRectangle frame_of(Target const& t) {
  GdkRectangle r{};
  if (GdkWindow* gdk = gtk_widget_get_window(t.window->window)) {
    // Frame extents include the window manager's decorations, so the outer size exceeds the inner
    // size by the frame. Before realize, the two agree.
    gdk_window_get_frame_extents(gdk, &r);
  } else {
    gtk_window_get_position(t.gtk(), &r.x, &r.y);
    gtk_window_get_size(t.gtk(), &r.width, &r.height);
  }
  return r;
}

using WindowQuery = json (*)(Target const&);

// Registers a command that resolves the target window and answers from query; a failed lookup
// becomes the command's error. query is a plain function pointer, so each query must be a
// captureless lambda.
void add_window_query(bridge::CommandGroup& group, App& app, std::string name, WindowQuery query) {
  group.add(std::move(name), [&app, query](CallContext& call) -> Result<json> {
    ORV_TRY(auto t, target_window(app, call));
    return query(t);
  });
}

}  // namespace

void groups::add_window_commands(bridge::CommandGroup& group, App& app) {
  // Labels of windows whose widget still exists, in creation order.
  group.add("get_all_windows", [&app](CallContext&) -> Result<json> {
    json labels = json::array();
    for (auto const& w : app.windows()) {
      if (w->window != nullptr) labels.push_back(w->label);
    }
    return labels;
  });
  add_window_query(group, app, "scale_factor", [](Target const& t) -> json { return t.scale; });
  add_window_query(group, app, "inner_position", [](Target const& t) -> json {
    int x = 0;
    int y = 0;
    // The client area's origin in root coordinates once realized; before that, the position the
    // window was asked to take.
    if (GdkWindow* gdk = gtk_widget_get_window(t.window->window)) {
      gdk_window_get_origin(gdk, &x, &y);
    } else {
      gtk_window_get_position(t.gtk(), &x, &y);
    }
    return groups::physical_position(x, y, t.scale);
  });
  add_window_query(group, app, "outer_position", [](Target const& t) -> json {
    GdkRectangle r = frame_of(t);
    return groups::physical_position(r.x, r.y, t.scale);
  });
  // The client size in logical pixels, without decorations.
  add_window_query(group, app, "inner_size", [](Target const& t) -> json {
    int width = 0;
    int height = 0;
    gtk_window_get_size(t.gtk(), &width, &height);
    return groups::physical_size(width, height, t.scale);
  });
  add_window_query(group, app, "outer_size", [](Target const& t) -> json {
    GdkRectangle r = frame_of(t);
    return groups::physical_size(r.width, r.height, t.scale);
  });
  // These three read the kept state: the last request, until the window manager reports otherwise.
  add_window_query(group, app, "is_fullscreen", [](Target const& t) -> json { return t.window->state.fullscreen; });
  add_window_query(group, app, "is_minimized", [](Target const& t) -> json { return t.window->state.minimized; });
  add_window_query(group, app, "is_maximized", [](Target const& t) -> json { return t.window->state.maximized; });
  add_window_query(group, app, "is_focused",
                   [](Target const& t) -> json { return gtk_window_is_active(t.gtk()) != FALSE; });
  add_window_query(group, app, "is_decorated",
                   [](Target const& t) -> json { return gtk_window_get_decorated(t.gtk()) != FALSE; });
  add_window_query(group, app, "is_resizable",
                   [](Target const& t) -> json { return gtk_window_get_resizable(t.gtk()) != FALSE; });
  add_window_query(group, app, "is_maximizable", [](Target const& t) -> json { return t.window->state.maximizable; });
  add_window_query(group, app, "is_minimizable", [](Target const& t) -> json { return t.window->state.minimizable; });
  add_window_query(group, app, "is_closable",
                   [](Target const& t) -> json { return gtk_window_get_deletable(t.gtk()) != FALSE; });
  add_window_query(group, app, "is_visible",
                   [](Target const& t) -> json { return gtk_widget_get_visible(t.window->window) != FALSE; });
  add_window_query(group, app, "is_enabled",
                   [](Target const& t) -> json { return gtk_widget_is_sensitive(t.window->window) != FALSE; });
  // A window without a title answers the empty string.
  add_window_query(group, app, "title", [](Target const& t) -> json {
    char const* title = gtk_window_get_title(t.gtk());
    return std::string(title != nullptr ? title : "");
  });
  add_window_query(group, app, "is_always_on_top", [](Target const& t) -> json { return t.window->state.always_on_top; });
  // An unrealized window has no monitor yet and answers null.
  add_window_query(group, app, "current_monitor", [](Target const& t) -> json {
    GdkWindow* gdk = gtk_widget_get_window(t.window->window);
    if (gdk == nullptr) return json(nullptr);
    return monitor_or_null(gdk_display_get_monitor_at_window(display_of(t), gdk));
  });
  add_window_query(group, app, "primary_monitor", [](Target const& t) -> json {
    return monitor_or_null(gdk_display_get_primary_monitor(display_of(t)));
  });
  add_window_query(group, app, "available_monitors", [](Target const& t) -> json {
    json list = json::array();
    for (auto const& m : all_monitors(display_of(t))) list.push_back(groups::monitor_json(m));
    return list;
  });
  // The pointer in root logical coordinates, scaled by the target window's factor, not by the
  // factor of the monitor the pointer is on; (0, 0) when there is no pointer.
  add_window_query(group, app, "cursor_position", [](Target const& t) -> json {
    GdkSeat* seat = gdk_display_get_default_seat(display_of(t));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    int x = 0;
    int y = 0;
    if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
    return groups::physical_position(x, y, t.scale);
  });
  // The theme name string is returned newly allocated and released by GText; a null name is passed
  // on as empty.
  add_window_query(group, app, "theme", [](Target const& t) -> json {
    gboolean prefer_dark = FALSE;
    char* theme = nullptr;
    g_object_get(gtk_widget_get_settings(t.window->window), "gtk-application-prefer-dark-theme", &prefer_dark,
                 "gtk-theme-name", &theme, nullptr);
    GText owned(theme);
    return std::string(groups::theme_name(prefer_dark != FALSE, owned ? owned.get() : ""));
  });
  // The point comes from call.args in physical pixels; null JSON when no monitor holds it.
  group.add("monitor_from_point", [&app](CallContext& call) -> Result<json> {
    ORV_TRY(auto t, target_window(app, call));
    ORV_TRY(auto point, groups::point_arg(call.args, call.command));
    auto monitors = all_monitors(display_of(t));
    auto index = groups::monitor_at_physical_point(monitors, point);
    if (!index) return json(nullptr);
    return groups::monitor_json(monitors[*index]);
  });
  // The drag-region script's double click: a window that may not be resized
  // or maximized stays as it is.
  add_window_query(group, app, "internal_toggle_maximize", [](Target const& t) -> json {
    toggle_maximize(*t.window);
    return json(nullptr);
  });
}

// Seeds the state from the settings, then follows the window manager through state events. It must
// run before the window is realized, or on_realize never sees it and no functions are removed.
void attach_window_state(WebWindow& window, WindowSettings const& settings) {
  WindowState& state = window.state;
  state.maximizable = settings.maximizable;
  state.minimizable = settings.minimizable;
  state.always_on_top = settings.always_on_top;
  state.maximized = settings.maximized;
  state.fullscreen = settings.fullscreen;
  g_signal_connect(window.window, "window-state-event", G_CALLBACK(on_window_state), &window);
  g_signal_connect(window.window, "realize", G_CALLBACK(on_realize), &window);
}

// Flips the kept maximized flag and requests the new state; windows that are not resizable or not
// maximizable are left alone. The flag changes at once, before the window manager answers, and a
// later state event overwrites it with what actually happened.
void toggle_maximize(WebWindow& window) {
  if (window.window == nullptr) return;
  WindowState& state = window.state;
  GtkWindow* gtk = GTK_WINDOW(window.window);
  if (gtk_window_get_resizable(gtk) == FALSE || !state.maximizable) return;
  state.maximized = !state.maximized;
  if (state.maximized) {
    gtk_window_maximize(gtk);
  } else {
    gtk_window_unmaximize(gtk);
  }
}

// Like toggle_maximize but with no resizable or maximizable check, so every window with a widget
// can toggle.
void toggle_fullscreen(WebWindow& window) {
  if (window.window == nullptr) return;
  WindowState& state = window.state;
  state.fullscreen = !state.fullscreen;
  if (state.fullscreen) {
    gtk_window_fullscreen(GTK_WINDOW(window.window));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(window.window));
  }
}

// Only ever sets minimized; a state event clears it when the window is restored.
void minimize(WebWindow& window) {
  if (window.window == nullptr) return;
  window.state.minimized = true;
  gtk_window_iconify(GTK_WINDOW(window.window));
}

}  // namespace shell
