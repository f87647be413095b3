/*
 * Runs the GTK side of the shell. run checks the thread and display, builds the bridge with its
 * access check and command groups, creates the App and enters gtk_main. App::setup runs from a
 * high-priority idle callback once the loop is turning, so the start-up windows and the setup hook
 * run inside the loop. Stops go through stop_with and stop_with_message, which keep only the first
 * reason and quit the loop; after gtk_main returns, run calls raise_pending_stop to rethrow or
 * report that reason.
 */
#include <gtk/gtk.h>

#include <cstdlib>
#include <utility>

#include "shell/bridge/origin.hpp"
#include "shell/bundle/bundle_type.hpp"
#include "shell/core/fatal.hpp"
#include "shell/core/glib_ptr.hpp"
#include "shell/groups/list.hpp"
#include "shell/gtk/app_internal.hpp"

namespace shell {

// Holds what a Builder hands to run: the bridge's run key and the setup hook, both moved out of
// impl_ there.
struct Builder::Impl {
  bridge::RunKey key;
  SetupHook hook;
};

Builder::Builder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;
Builder::~Builder() = default;

Builder Builder::with_defaults() {
  auto key = unwrap(bridge::RunKey::draw(), SourcePos::here());
  // The default hook does nothing and succeeds.
  SetupHook hook = [](App&) -> std::expected<void, std::string> { return {}; };
  return Builder(std::make_unique<Impl>(Impl{std::move(key), std::move(hook)}));
}

void Builder::set_setup_hook(SetupHook hook) { impl_->hook = std::move(hook); }

App::App(ApplicationContext context, std::unique_ptr<AccessGate> gate, bridge::Bridge bridge, SetupHook hook)
    : context_(std::move(context)), gate_(std::move(gate)), bridge_(std::move(bridge)), hook_(std::move(hook)) {}

// Handlers connected with a WebWindow as their data are disconnected before the destroy, so none
// of them runs for a window being torn down here. Moving windows_ out first leaves the member
// empty while this loop runs.
App::~App() {
  // Windows still open when the loop ended (a fatal stop): let GTK release them.
  auto windows = std::move(windows_);
  for (auto& w : windows) {
    if (w->window != nullptr) {
      g_signal_handlers_disconnect_matched(w->window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, w.get());
      if (w->view != nullptr) {
        g_signal_handlers_disconnect_matched(w->view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, w.get());
      }
      gtk_widget_destroy(w->window);
    }
  }
}

// Linear search by label; nullptr when no window matches.
WebWindow* App::find_window(std::string_view label) {
  for (auto& w : windows_) {
    if (w->label == label) return w.get();
  }
  return nullptr;
}

// The order is: windows marked create, then the asset provider, then the hook. The first failure
// stops the loop with a message, skips the rest and leaves set_up_ false.
void App::setup() {
  for (WindowSettings const& settings : context_.configuration.app_settings.window_settings) {
    if (!settings.create) continue;
    auto created = create_window(settings);
    if (!created) {
      stop_with_message("Failed to setup app: " + created.error().message);
      return;
    }
  }
  context_.asset_provider.setup(*this);
  if (hook_) {
    // The hook is moved out and reset before it is called, so it runs at most once.
    SetupHook hook = std::move(*hook_);
    hook_.reset();
    auto outcome = hook(*this);
    if (!outcome) {
      stop_with_message("Failed to setup app: error encountered during setup hook: " + outcome.error());
      return;
    }
  }
  set_up_ = true;
  // With no window open after start-up (none marked for creation, or the
  // hook closed them) nothing could ever end the loop: end it now.
  if (windows_.empty()) gtk_main_quit();
}

// Only the first reason, error or message, is kept; every call still quits the loop.
void App::stop_with(std::exception_ptr error) {
  if (!pending_error_ && !pending_message_) pending_error_ = std::move(error);
  gtk_main_quit();
}

void App::stop_with_message(std::string message) {
  if (!pending_error_ && !pending_message_) pending_message_ = std::move(message);
  gtk_main_quit();
}

// An exception is rethrown before a message is considered; the first-wins rule means at most one
// of them is set.
void App::raise_pending_stop() {
  if (pending_error_) std::rethrow_exception(std::exchange(pending_error_, nullptr));
  if (pending_message_) {
    std::string message = std::move(*pending_message_);
    pending_message_.reset();
    fatal(message, SourcePos::here());
  }
}

// The bridge forgets the window's document before the WebWindow is erased and freed. Quitting
// waits for set_up_ so that windows closing during setup do not end the loop early.
void App::window_destroyed(WebWindow* window) {
  bridge_.document_gone(window->label);
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->get() != window) continue;
    windows_.erase(it);
    break;
  }
  if (windows_.empty() && set_up_) gtk_main_quit();
}

// Returns the directory ORV_WEBEXT_RELDIR beside the executable. It fails when the /proc/self/exe
// link cannot be read or when ORV_WEBEXT_FILE inside that directory is not a regular file.
Result<std::string> web_extension_directory() {
  GError* error = nullptr;
  GText exe(g_file_read_link("/proc/self/exe", &error));
  if (exe == nullptr) {
    Error e = from_gerror(ErrorKind::runtime, error);
    return fail(ErrorKind::runtime, "cannot locate the running executable: " + e.message);
  }
  GText bin(g_path_get_dirname(exe.get()));
  GText dir(g_build_filename(bin.get(), ORV_WEBEXT_RELDIR, nullptr));
  GText module(g_build_filename(dir.get(), ORV_WEBEXT_FILE, nullptr));
  if (!g_file_test(module.get(), G_FILE_TEST_IS_REGULAR)) {
    return fail(ErrorKind::runtime, std::string("the web process extension is missing: ") + module.get());
  }
  return std::string(dir.get());
}

namespace {

gboolean on_loop_ready(gpointer data) {
  auto* app = static_cast<App*>(data);
  // Returning G_SOURCE_REMOVE makes this idle source fire only once.
  guarded(*app, [app] { app->setup(); });
  return G_SOURCE_REMOVE;
}

// Distinguishes "no display variable set" from "set but unusable" and lists each variable that is
// set; an empty variable counts as unset.
std::string missing_display_details() {
  char const* wayland = std::getenv("WAYLAND_DISPLAY");
  char const* x11 = std::getenv("DISPLAY");
  if ((wayland == nullptr || *wayland == '\0') && (x11 == nullptr || *x11 == '\0')) {
    return "no display: neither WAYLAND_DISPLAY nor DISPLAY is set";
  }
  std::string details = "cannot open display";
  if (x11 != nullptr && *x11 != '\0') details += std::string(" DISPLAY=") + x11;
  if (wayland != nullptr && *wayland != '\0') details += std::string(" WAYLAND_DISPLAY=") + wayland;
  return details;
}

// A configured Url is used as it is; any other kind of source, or none, falls back to the local
// origin with a "/" path.
Result<Url> frontend_of(Configuration const& configuration) {
  auto const& source = configuration.build_settings.frontend_address;
  if (source && std::holds_alternative<Url>(*source)) return std::get<Url>(*source);
  // Pages carried in the executable are served from the built-in address.
  return Url::parse(std::string(bridge::local_origin_text) + "/");
}

}  // namespace

Result<void> run(Builder builder, ApplicationContext context) {
  // GTK's loop belongs to the thread the process started on.
  if (!on_initial_thread()) {
    fatal(std::string(event_loop_off_main_thread), SourcePos::here());
  }
  // gtk_init_check returns FALSE when no display can be opened.
  if (gtk_init_check(nullptr, nullptr) == FALSE) return fail(ErrorKind::runtime, missing_display_details());

  ORV_TRY(auto frontend, frontend_of(context.configuration));

  bridge::AppState state;
  state.info.name = context.package_description.name;
  state.info.version = context.package_description.version.to_string();
  state.info.identifier = context.configuration.identifier;
  if (auto kind = bundle_type()) state.info.bundle_type = std::string(package_kind_name(*kind));

  g_set_application_name(context.package_description.name.c_str());

  // The check captures a raw pointer to the gate; App then owns both the gate and the bridge that
  // holds the check.
  auto gate = std::make_unique<AccessGate>(std::move(context.command_authority));
  AccessGate* gate_ptr = gate.get();
  bridge::Bridge::AccessCheck check = [gate_ptr](std::string_view key, PageOrigin const& origin,
                                                 std::string_view window, std::string_view webview) {
    return gate_ptr->check(key, origin, window, webview);
  };
  bridge::Bridge bridge(std::move(frontend), std::move(builder.impl_->key), std::move(check),
                        bridge::CommandRegistry{}, std::move(state));
  auto app = std::make_unique<App>(std::move(context), std::move(gate), std::move(bridge),
                                   std::move(builder.impl_->hook));
  // The groups' handlers act on the application's windows, web views and
  // pages, so they are added once it exists.
  ORV_TRY_STEP(groups::register_builtin_groups(app->bridge().registry(), app.get()));

  // The App pointer stays valid for the callback because app lives until run returns, after the
  // loop has ended.
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, on_loop_ready, app.get(), nullptr);
  gtk_main();
  // A stop reason recorded during the loop surfaces here; without one, run succeeds.
  app->raise_pending_stop();
  return {};
}

}  // namespace shell
