// The window's committed page, what the window shows when its page cannot
// be shown, and what becomes of downloads.
//
// Commit: the old document's listeners and resources go, and the window
// notes whether the new page is the application's (downloads ask).
//
// Failure: WebKitGTK's own failure page writes the error's text into HTML
// as it is, and for our local address that text held the request's path;
// the shell shows a fixed page of its own instead (shell/core/failure_page),
// at about:blank, which the bridge refuses.
//
// Downloads: WebKitGTK saves them silently into the download folder. The
// shell offers one in a save dialog only when both its address and the
// window's page are the application's; any other is cancelled and logged.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/bridge/bridge.hpp"
#include "shell/bridge/origin.hpp"
#include "shell/core/failure_page.hpp"
#include "shell/core/file_name.hpp"
#include "shell/core/glib_ptr.hpp"
#include "shell/core/standard_error.hpp"
#include "shell/gtk/app_internal.hpp"

namespace shell {
namespace {

bool is_application_address(App& app, char const* address) {
  if (address == nullptr) return false;
  auto origin = bridge::decide_page_origin(address, app.frontend());
  return origin && origin->is_local();
}

// The window of `view`, or null once it has gone.
WebWindow* window_of(App& app, WebKitWebView* view) {
  if (view == nullptr) return nullptr;
  for (auto const& w : app.windows()) {
    if (w->view == view) return w.get();
  }
  return nullptr;
}

void on_committed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* window = static_cast<WebWindow*>(data);
  guarded(*window->app, [&] {
    window->app->bridge().document_gone(window->label);
    window->showing_app_page = is_application_address(*window->app, webkit_web_view_get_uri(view));
  });
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  // Stopped, replaced by another load, or turned into a download: nothing
  // failed that the user must be told of.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD)) {
    return TRUE;
  }
  guarded(*window->app, [&] {
    std::string address = failing_uri != nullptr ? failing_uri : "";
    std::string reason = error != nullptr ? error->message : "the page could not be loaded";
    log_line("orv: window " + window->label + " could not load " + bridge::loggable(address) + ": " +
             bridge::loggable(reason));
    show_failure_page(*window, address, reason);
  });
  return TRUE;
}

// The save dialog of one download, which holds a reference to it until the
// user has answered.
struct SaveDialog {
  GObjectPtr<GtkFileChooserNative> chooser;
  GObjectPtr<WebKitDownload> download;  // released before the chooser
};

void on_save_response(GtkNativeDialog*, gint response, gpointer data) {
  std::unique_ptr<SaveDialog> dialog(static_cast<SaveDialog*>(data));
  GText path(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog->chooser.get()))
                                             : nullptr);
  if (path != nullptr) {
    // The dialog asked before the user chose an existing file.
    webkit_download_set_allow_overwrite(dialog->download.get(), TRUE);
    webkit_download_set_destination(dialog->download.get(), path.get());
  } else {
    webkit_download_cancel(dialog->download.get());
  }
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* app = static_cast<App*>(data);
  bool asked = guarded(*app, [&] {
    // The window may have closed since the download started.
    WebWindow* window = window_of(*app, webkit_download_get_web_view(download));
    GtkWindow* parent = window != nullptr && window->window != nullptr ? GTK_WINDOW(window->window) : nullptr;
    auto chooser =
        adopt(gtk_file_chooser_native_new("Save File", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel"));
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser.get());
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    gtk_file_chooser_set_current_name(files, safe_file_name(suggested != nullptr ? suggested : "").c_str());
    GtkNativeDialog* native = GTK_NATIVE_DIALOG(chooser.get());
    gtk_native_dialog_set_modal(native, TRUE);
    // The dialog and the download stay until the answer (on_save_response).
    auto* dialog = new SaveDialog{std::move(chooser), retain(download)};
    g_signal_connect(native, "response", G_CALLBACK(on_save_response), dialog);
    gtk_native_dialog_show(native);
  });
  if (!asked) webkit_download_cancel(download);
  // The download waits until the dialog sets its destination or cancels it.
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* app = static_cast<App*>(data);
  bool offered = false;
  guarded(*app, [&] {
    WebWindow* window = window_of(*app, webkit_download_get_web_view(download));
    WebKitURIRequest* request = webkit_download_get_request(download);
    char const* address = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (window == nullptr || !window->showing_app_page || !is_application_address(*app, address)) {
      log_line("orv: cancelled a download of " + bridge::loggable(address != nullptr ? address : "") +
               ": it does not come from the application");
      return;
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), app);
    offered = true;
  });
  if (!offered) webkit_download_cancel(download);
}

}  // namespace

void show_failure_page(WebWindow& window, std::string_view address, std::string_view reason) {
  if (window.view == nullptr) return;
  std::string page = failure_page(address, reason, window.app->frontend().text());
  webkit_web_view_load_html(window.view, page.c_str(), nullptr);
}

void guard_page(WebWindow& window) {
  g_signal_connect(window.view, "load-changed", G_CALLBACK(on_committed), &window);
  g_signal_connect(window.view, "load-failed", G_CALLBACK(on_load_failed), &window);
  g_signal_connect(window.context.get(), "download-started", G_CALLBACK(on_download_started), window.app);
}

}  // namespace shell
