#pragma once

// The running application behind shell::App: the context, the bridge, the
// windows and the state of start-up. Main thread only.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/app.hpp"
#include "shell/bridge/bridge.hpp"
#include "shell/core/glib_ptr.hpp"
#include "shell/gtk/window_state.hpp"

using GtkWidget = struct _GtkWidget;
using WebKitWebView = struct _WebKitWebView;
using WebKitWebContext = struct _WebKitWebContext;

namespace shell {

class App;

// One native window with its one web view; the web view's label is the
// window's.
struct WebWindow {
  App* app = nullptr;
  std::string label;
  GtkWidget* window = nullptr;       // owned by GTK's toplevel list
  GtkWidget* content = nullptr;      // vertical box in the window: menu bar (when set), web view
  WebKitWebView* view = nullptr;     // owned by the window
  GObjectPtr<WebKitWebContext> context;
  bool showing_app_page = false;     // the last committed page is the application's
  WindowState state;                 // filled by attach_window_state
  WindowMenus menus;
  std::optional<std::int64_t> crash_reload_at;  // monotonic time of the last reload after a crash
};

class App {
 public:
  App(ApplicationContext context, std::unique_ptr<AccessGate> gate, bridge::Bridge bridge, SetupHook hook);
  ~App();
  App(App const&) = delete;
  App& operator=(App const&) = delete;

  ApplicationContext const& context() const { return context_; }
  bridge::Bridge& bridge() { return bridge_; }
  std::size_t window_count() const { return windows_.size(); }
  WebWindow* find_window(std::string_view label);
  // In creation order.
  std::vector<std::unique_ptr<WebWindow>> const& windows() const { return windows_; }

  // The address the application's own pages come from.
  Url const& frontend() const { return bridge_.frontend(); }

  // Creates the window and loads its address; the window's error otherwise.
  Result<void> create_window(WindowSettings const& settings);

  // Runs once on the loop's first idle: windows, provider setup, hook.
  void setup();

  // Something that must end the process: keep it, leave the loop, and let
  // run() raise it once gtk_main has returned.
  void stop_with(std::exception_ptr error);
  void stop_with_message(std::string message);
  void raise_pending_stop();

  void window_destroyed(WebWindow* window);

 private:
  ApplicationContext context_;
  std::unique_ptr<AccessGate> gate_;
  bridge::Bridge bridge_;
  std::optional<SetupHook> hook_;
  std::vector<std::unique_ptr<WebWindow>> windows_;
  bool set_up_ = false;
  std::exception_ptr pending_error_;
  std::optional<std::string> pending_message_;
};

// Runs `step` for a GTK or WebKit callback: nothing of ours (an exception, a
// fatal stop) may unwind into C, so a failure ends the loop instead and run()
// raises it. False when `step` failed, for callbacks that must still answer.
template <class Step>
bool guarded(App& app, Step&& step) noexcept {
  try {
    std::forward<Step>(step)();
    return true;
  } catch (...) {
    app.stop_with(std::current_exception());
    return false;
  }
}

// The folder holding the web process extension: relative to the running
// executable, mirroring the install layout.
Result<std::string> web_extension_directory();

// The window's committed page (its document's lifetime, whether it is the
// application's), the shell's own failure page and downloads (page_guard.cpp):
// connected once per window, once its view and context exist.
void guard_page(WebWindow& window);
// Replaces the window's page with the failure page: `address` and `reason`
// shown as text, and a link to the frontend address.
void show_failure_page(WebWindow& window, std::string_view address, std::string_view reason);

// Serves the built-in local address from the application's assets.
void register_local_scheme(WebKitWebContext* context, App& app);

// Window state the toolkit does not answer directly, kept from the settings
// and the window's state events; called once per window, before it is shown.
void attach_window_state(WebWindow& window, WindowSettings const& settings);

// Delivers to every listener the emission reaches (see shell/bridge/events.hpp).
void emit_event(App& app, bridge::EventTarget const& target, std::string_view event, nlohmann::json const& payload);

}  // namespace shell
