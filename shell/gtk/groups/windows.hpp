#pragma once

// The window or web view a command of the toolkit halves acts on, found by
// its label, with the one refusal each kind has when it is not there (or
// has been destroyed and waits for its record to go). Main thread only.

#include <string>
#include <string_view>

#include "shell/bridge/registry.hpp"
#include "shell/core/error.hpp"
#include "shell/groups/window.hpp"
#include "shell/gtk/app_internal.hpp"

namespace shell {

enum class WindowPart {
  window,   // the toplevel and its content box, which are made and destroyed together
  webview,  // the web view
};

// The window labelled `label` whose `part` is alive; otherwise an error of
// kind Window ("window <label> not found") or Webview ("webview <label> not
// found").
inline Result<WebWindow*> live_window(App& app, std::string_view label, WindowPart part) {
  WebWindow* w = app.find_window(label);
  if (part == WindowPart::webview) {
    if (w == nullptr || w->view == nullptr) return fail(ErrorKind::webview, "webview " + std::string(label) + " not found");
    return w;
  }
  if (w == nullptr || w->window == nullptr || w->content == nullptr) {
    return fail(ErrorKind::window, "window " + std::string(label) + " not found");
  }
  return w;
}

// The window a call acts on: the one its `label` argument names, or the
// calling window (or web view, for `part` webview).
inline Result<WebWindow*> call_target(App& app, bridge::CallContext const& call, WindowPart part) {
  ORV_TRY(auto label,
          groups::target_label(call, part == WindowPart::webview ? call.webview_label : call.window_label));
  return live_window(app, label, part);
}

}  // namespace shell
