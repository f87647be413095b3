// The webview group's toolkit half: each window's one web view, measured in
// physical pixels (logical pixels times the window's scale factor).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/groups/webview.hpp"
#include "shell/groups/window.hpp"
#include "shell/gtk/app_internal.hpp"
#include "shell/gtk/groups/windows.hpp"

namespace shell {

using nlohmann::json;
using bridge::CallContext;

// Each window has at most one web view, and it shares the window's label. So get_all_webviews
// lists each window whose view exists, with its label given as both the web view's and the
// window's.
void groups::add_webview_commands(bridge::CommandGroup& group, App& app) {
  group.add("get_all_webviews", [&app](CallContext&) -> Result<json> {
    json list = json::array();
    for (auto const& w : app.windows()) {
      if (w->view != nullptr) list.push_back({{"label", w->label}, {"windowLabel", w->label}});
    }
    return list;
  });
  group.add("webview_position", [&app](CallContext& call) -> Result<json> {
    ORV_TRY(WebWindow* w, call_target(app, call, WindowPart::webview));
    int x = 0;
    int y = 0;
    // The view's top-left in the window's logical coordinates. A view 20 pixels below the window's
    // top on a scale-2 window reads (0, 20) and is returned as (0, 40).
    gtk_widget_translate_coordinates(GTK_WIDGET(w->view), w->window, 0, 0, &x, &y);
    return groups::physical_position(x, y, gtk_widget_get_scale_factor(w->window));
  });
  group.add("webview_size", [&app](CallContext& call) -> Result<json> {
    ORV_TRY(WebWindow* w, call_target(app, call, WindowPart::webview));
    GtkWidget* view = GTK_WIDGET(w->view);
    // The view's allocated size, scaled by the window's factor, not the monitor's.
    return groups::physical_size(gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view),
                                 gtk_widget_get_scale_factor(w->window));
  });
}

}  // namespace shell
