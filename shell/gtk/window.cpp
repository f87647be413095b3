// Windows and their web views, made from WindowSettings. Settings GTK has no
// meaning for are carried and ignored (see the list in window settings'
// documentation of this shell).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "shell/bridge/message.hpp"
#include "shell/bridge/origin.hpp"
#include "shell/core/glib_ptr.hpp"
#include "shell/core/standard_error.hpp"
#include "shell/groups/window.hpp"
#include "shell/gtk/app_internal.hpp"
#include "shell/gtk/test_trust.hpp"

namespace shell {
namespace {

using ProxySettingsPtr =
    std::unique_ptr<WebKitNetworkProxySettings, GReleaser<webkit_network_proxy_settings_free>>;
using UserScriptPtr = std::unique_ptr<WebKitUserScript, GReleaser<webkit_user_script_unref>>;

// Turns a settings length into whole pixels for GTK. Non-finite or non-positive values give 0,
// values of 32767 and up are clamped to 32767, and the rest are rounded, so 799.5 becomes 800 and
// 1e9 becomes 32767.
int to_pixels(double value) {
  if (!std::isfinite(value) || value <= 0) return 0;
  if (value >= 32767) return 32767;
  return static_cast<int>(std::lround(value));
}

// Creates the folder and any missing parents with mode 0700, readable only by the owner. errno is
// read straight after the failing call, before anything else can change it.
Result<void> make_folder(std::string const& path) {
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
    int code = errno;
    return fail(ErrorKind::io, "cannot create the web view data folder " + path + ": " + std::strerror(code));
  }
  return {};
}

// The web view's data and cache: the window's own folder, or folders named by
// the identifier under the XDG data and cache homes.
Result<GObjectPtr<WebKitWebsiteDataManager>> make_data_manager(WindowSettings const& settings,
                                                              std::string const& identifier) {
  // Incognito windows get an ephemeral manager and create no folders. Otherwise data_directory
  // /x/d gives data /x/d and cache /x/d/cache; without it, both are a folder named by the
  // identifier under the XDG data and cache homes. If either folder cannot be made, the window is
  // not created.
  GObjectPtr<WebKitWebsiteDataManager> manager;
  if (settings.incognito) {
    manager = adopt(webkit_website_data_manager_new_ephemeral());
  } else {
    std::string data;
    std::string cache;
    if (settings.data_directory) {
      data = settings.data_directory->string();
      cache = (*settings.data_directory / "cache").string();
    } else {
      data = (std::filesystem::path(g_get_user_data_dir()) / identifier).string();
      cache = (std::filesystem::path(g_get_user_cache_dir()) / identifier).string();
    }
    ORV_TRY_STEP(make_folder(data));
    ORV_TRY_STEP(make_folder(cache));
    manager = adopt(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                             data.c_str(), "base-cache-directory", cache.c_str(),
                                                             nullptr)));
  }
  // The proxy applies to either kind of manager; the proxy settings object is freed at the end of
  // this block, once the manager has been given it.
  if (settings.proxy_url) {
    std::string proxy(settings.proxy_url->text());
    ProxySettingsPtr proxy_settings(webkit_network_proxy_settings_new(proxy.c_str(), nullptr));
    webkit_website_data_manager_set_network_proxy_settings(manager.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                           proxy_settings.get());
  }
  return manager;
}

// A call's message, kept until its answer is ready. The answer of a command
// that finishes after its web view has gone is dropped; the message goes
// with the last holder either way.
struct PendingCall {
  GObjectPtr<WebKitUserMessage> message;
  // Weak, so a pending call does not keep a closed web view alive; send_reply finds it null once
  // the view has been finalized.
  GWeakRef view;
  // Takes its own reference to the message, so the message outlives the signal emission that
  // delivered it.
  PendingCall(WebKitUserMessage* m, WebKitWebView* v) : message(retain(m)) { g_weak_ref_init(&view, v); }
  ~PendingCall() { g_weak_ref_clear(&view); }
  // Not copyable, because the GWeakRef is initialized and cleared once per object; it is shared
  // through shared_ptr instead.
  PendingCall(PendingCall const&) = delete;
  PendingCall& operator=(PendingCall const&) = delete;
};

// g_weak_ref_get returns a strong reference or null; adopt releases it when the function returns,
// so the view stays alive while the reply is sent.
void send_reply(PendingCall& call, bridge::Reply const& reply) {
  auto view = adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&call.view)));
  if (view == nullptr) return;
  // Both the message and its parameters are floating: the reply takes them.
  webkit_user_message_send_reply(call.message.get(),
                                 webkit_user_message_new(bridge::reply_message_name, bridge::encode_reply(reply)));
}

// Handles only messages named invoke_message_name; returning FALSE leaves other messages to other
// handlers. The window's label is passed as both the window label and the web view label. The call
// is shared by this function and the completion, so the message lives until both let go, however
// late the bridge answers.
gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  if (g_strcmp0(webkit_user_message_get_name(message), bridge::invoke_message_name) != 0) return FALSE;
  auto call = std::make_shared<PendingCall>(message, view);
  App* app = window->app;
  try {
    app->bridge().handle(webkit_user_message_get_parameters(message), window->label, window->label,
                         [call, app](std::optional<bridge::Reply> reply) {
                           // An empty reply means nothing is sent; the message is released when
                           // the last copy of call goes.
                           if (!reply) return;
                           try {
                             send_reply(*call, *reply);
                           } catch (...) {
                             // A failure while replying is handed to stop_with rather than thrown
                             // out of the completion.
                             app->stop_with(std::current_exception());
                           }
                         });
  } catch (...) {
    // A fault of ours must not cross into WebKit: answer the call, then stop.
    send_reply(*call, bridge::Reply::error("internal error"));
    app->stop_with(std::current_exception());
  }
  return TRUE;
}

// A web process that ends gets one reload per burst: a page that brings its
// process down again soon after the reload is left as it is, so that the
// shell does not restart it forever. One line per ending either way.
constexpr gint64 crash_burst_us = 30 * G_USEC_PER_SEC;

// A termination requested through the API is only logged. Otherwise, the first ending reloads the
// page and notes the time, and an ending within 30 seconds of that reload shows the failure page
// instead. For example, a reload at 100 s followed by a crash at 120 s shows the failure page,
// while a crash at 140 s reloads again and moves crash_reload_at to 140 s.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  guarded(*window->app, [&] {
    char const* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory"
                                                                           : "ended on request";
    std::string ended = "orv: the web process of window " + window->label + " ended (" + why + ")";
    // The page's listeners and resources went with its process.
    window->app->bridge().document_gone(window->label);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
      log_line(ended);
      return;
    }
    // Monotonic microseconds, so changes to the wall clock cannot shorten or stretch the burst.
    gint64 now = g_get_monotonic_time();
    if (window->crash_reload_at && now - *window->crash_reload_at < crash_burst_us) {
      log_line(ended + " again soon after a reload; not reloading");
      // Not a blank window for good: the failure page, whose link loads the
      // frontend again.
      char const* uri = webkit_web_view_get_uri(view);
      show_failure_page(*window, uri != nullptr ? uri : "", "The page stopped unexpectedly.");
      return;
    }
    log_line(ended + "; reloading the page");
    window->crash_reload_at = now;
    webkit_web_view_reload(view);
  });
}

// Ctrl with plus, equals or keypad add multiplies the zoom by 1.1, up to 5.0; Ctrl with minus
// divides it by 1.1, down to 0.25; Ctrl+0 resets it to 1.0. From 1.0, two presses of plus give
// 1.21. Any other key, or a key without Ctrl, returns FALSE so the event goes on.
gboolean on_zoom_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  double zoom = webkit_web_view_get_zoom_level(window->view);
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      zoom = std::min(zoom * 1.1, 5.0);
      break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      zoom = std::max(zoom / 1.1, 0.25);
      break;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      zoom = 1.0;
      break;
    default:
      return FALSE;
  }
  webkit_web_view_set_zoom_level(window->view, zoom);
  return TRUE;
}

// Clears the widget pointers first, so that live_window and similar lookups treat the window as
// gone, then passes the record to window_destroyed.
void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  window->window = nullptr;
  window->view = nullptr;
  window->content = nullptr;
  window->app->window_destroyed(window);
}

void apply_window_settings(GtkWindow* window, WindowSettings const& s) {
  gtk_window_set_title(window, s.title.c_str());
  // The default size is at least 1 by 1 pixel, even when a width or height converts to 0.
  gtk_window_set_default_size(window, std::max(1, to_pixels(s.width)), std::max(1, to_pixels(s.height)));

  GdkGeometry geometry{};
  int hints = 0;
  // A min or max hint is set when either of its dimensions is given. A missing minimum is 0, and a
  // missing maximum is G_MAXSHORT (32767), the same ceiling that to_pixels uses.
  if (s.min_width || s.min_height) {
    geometry.min_width = s.min_width ? to_pixels(*s.min_width) : 0;
    geometry.min_height = s.min_height ? to_pixels(*s.min_height) : 0;
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (s.max_width || s.max_height) {
    geometry.max_width = s.max_width ? to_pixels(*s.max_width) : G_MAXSHORT;
    geometry.max_height = s.max_height ? to_pixels(*s.max_height) : G_MAXSHORT;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));

  // center takes precedence over a position; a position needs both x and y, and one of them on its
  // own is ignored.
  if (s.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (s.x && s.y) {
    gtk_window_move(window, static_cast<int>(std::lround(*s.x)), static_cast<int>(std::lround(*s.y)));
  }
  gtk_window_set_resizable(window, s.resizable ? TRUE : FALSE);
  gtk_window_set_decorated(window, s.decorations ? TRUE : FALSE);
  gtk_window_set_deletable(window, s.closable ? TRUE : FALSE);
  gtk_window_set_keep_above(window, s.always_on_top ? TRUE : FALSE);
  gtk_window_set_keep_below(window, s.always_on_bottom ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window, s.skip_taskbar ? TRUE : FALSE);
  // skip_taskbar also hides the window from pagers.
  gtk_window_set_skip_pager_hint(window, s.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_accept_focus(window, s.focusable ? TRUE : FALSE);
  gtk_window_set_focus_on_map(window, s.focus ? TRUE : FALSE);
  if (s.visible_on_all_workspaces) gtk_window_stick(window);
  if (s.fullscreen) gtk_window_fullscreen(window);
  if (s.maximized) gtk_window_maximize(window);
  // The theme preference is set on the default GtkSettings, so it applies to every window of the
  // process, not only this one.
  if (s.theme) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *s.theme == Theme::dark ? TRUE : FALSE, nullptr);
  }
  // An RGBA visual is used only when the screen offers one; the window is made app-paintable
  // either way.
  if (s.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }
}

void apply_icon(GtkWindow* window, std::optional<WindowIcon> const& icon) {
  if (!icon || icon->width == 0 || icon->height == 0) return;
  // Four bytes per pixel, counted in size_t: a 4096 by 4096 icon needs 67,108,864 bytes. Icons
  // whose buffer has a different size, or that exceed 4096 on a side, are skipped without an
  // error.
  std::size_t expected = std::size_t{icon->width} * icon->height * 4;
  if (icon->rgba.size() != expected || icon->width > 4096 || icon->height > 4096) return;
  // The pixels are constant data that outlives every window: no copy, no
  // destroy function.
  auto pixbuf = adopt(gdk_pixbuf_new_from_data(icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               static_cast<int>(icon->width), static_cast<int>(icon->height),
                                               static_cast<int>(icon->width * 4), nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

GObjectPtr<WebKitSettings> make_web_settings(WindowSettings const& s) {
  auto settings = adopt(webkit_settings_new());
  if (s.user_agent) webkit_settings_set_user_agent(settings.get(), s.user_agent->c_str());
  // Developer extras are off unless devtools is set and true.
  webkit_settings_set_enable_developer_extras(settings.get(), s.devtools.value_or(false) ? TRUE : FALSE);
  webkit_settings_set_enable_javascript(settings.get(), s.javascript_disabled ? FALSE : TRUE);
  return settings;
}

// Scripts are injected at document start into every frame, in this order: the prototype freeze
// when the security settings ask for it, the drag region script, then the context's page scripts.
GObjectPtr<WebKitUserContentManager> make_content_manager(ApplicationContext const& context) {
  auto manager = adopt(webkit_user_content_manager_new());
  auto add = [&manager](std::string const& source) {
    UserScriptPtr script(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager.get(), script.get());
  };
  if (context.configuration.app_settings.security_settings.prototype_freeze) add("Object.freeze(Object.prototype);");
  add(std::string(groups::drag_region_script));
  if (context.page_scripts) {
    for (std::string_view script : *context.page_scripts) add(std::string(script));
  }
  return manager;
}

}  // namespace

// The label, the parent, the address, the extension folder and the data manager are all checked
// before any window or web view is made, so a failure there leaves no widget behind.
Result<void> App::create_window(WindowSettings const& s) {
  if (find_window(s.label) != nullptr) return fail(ErrorKind::window, "a window labelled " + s.label + " already exists");
  GtkWindow* parent = nullptr;
  if (s.parent) {
    WebWindow* p = find_window(*s.parent);
    if (p == nullptr) return fail(ErrorKind::window, "parent window " + *s.parent + " not found");
    parent = GTK_WINDOW(p->window);
  }

  ORV_TRY(auto address, resolve_window_address(s.url, frontend()));
  ORV_TRY(auto extensions, web_extension_directory());
  ORV_TRY(auto data_manager, make_data_manager(s, context_.configuration.identifier));

  auto owned_context = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  WebKitWebContext* web_context = owned_context.get();
  webkit_web_context_set_web_extensions_directory(web_context, extensions.c_str());
  // The key is copied only to hand it to the web extensions as initialization data, and the copy
  // is wiped straight afterwards.
  std::string key(bridge_.key().text());
  webkit_web_context_set_web_extensions_initialization_user_data(web_context, g_variant_new_string(key.c_str()));
  bridge::secure_wipe(key.data(), key.size());
  // Each window has its own web context, built on its own data manager, so the local scheme and
  // the test trust are registered once per window.
  register_local_scheme(web_context, *this);
  apply_test_trust(web_context, frontend().host());

  auto record = std::make_unique<WebWindow>();
  WebWindow* w = record.get();
  w->app = this;
  w->label = s.label;
  w->context = std::move(owned_context);

  auto web_settings = make_web_settings(s);
  auto content = make_content_manager(context_);
  // A floating reference: the box the view is packed into below sinks it.
  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "settings",
                                         web_settings.get(), "user-content-manager", content.get(), nullptr));

  // A transparent window gets a fully transparent view background even when a colour is given.
  // Otherwise the colour's 0–255 channels are scaled to 0–1, so 128 becomes about 0.502.
  if (s.transparent || s.background_color) {
    GdkRGBA rgba{0, 0, 0, 0};
    if (s.background_color && !s.transparent) {
      rgba = GdkRGBA{s.background_color->r / 255.0, s.background_color->g / 255.0, s.background_color->b / 255.0,
                     s.background_color->a / 255.0};
    }
    webkit_web_view_set_background_color(w->view, &rgba);
  }

  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(w->window);
  apply_window_settings(window, s);
  apply_icon(window, context_.default_icon);
  if (parent != nullptr) gtk_window_set_transient_for(window, parent);
  // A fixed-size window also pins the view to the requested size, so the window cannot become
  // smaller than it.
  if (!s.resizable) {
    gtk_widget_set_size_request(GTK_WIDGET(w->view), std::max(1, to_pixels(s.width)), std::max(1, to_pixels(s.height)));
  }
  // A box, so that a menu bar can go above the web view later.
  w->content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // Packed with expand and fill, the view takes all the space that anything packed above it
  // leaves.
  gtk_box_pack_end(GTK_BOX(w->content), GTK_WIDGET(w->view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), w->content);
  gtk_widget_show(w->content);

  g_signal_connect(w->view, "user-message-received", G_CALLBACK(on_user_message), w);
  g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), w);
  if (s.zoom_hotkeys_enabled) g_signal_connect(window, "key-press-event", G_CALLBACK(on_zoom_key), w);
  // Every handler here gets the raw record pointer w, so the record must remain in windows_ at
  // least until on_destroy has run.
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), w);
  guard_page(*w);

  // The record joins windows_ before the page loads, so find_window and window_of can see it when
  // the first signals arrive.
  windows_.push_back(std::move(record));
  attach_window_state(*w, s);
  std::string uri(address.text());
  webkit_web_view_load_uri(w->view, uri.c_str());
  gtk_widget_show(GTK_WIDGET(w->view));
  // A window that is not visible is still fully built and loading its page, so it can be shown
  // later.
  if (s.visible) gtk_widget_show(w->window);
  return {};
}

}  // namespace shell
