#include "shell/groups/event.hpp"

#include <webkit2/webkit2.h>

#include <string>

#include "shell/gtk/app_internal.hpp"

namespace shell {
namespace {

using nlohmann::json;

void send_event(WebKitWebView* view, std::uint64_t handler, std::string const& text) {
  GVariant* parameters = g_variant_new("(ts)", static_cast<guint64>(handler), text.c_str());
  WebKitUserMessage* message = webkit_user_message_new(bridge::event_message_name, parameters);
  // No reply is wanted; the page acknowledges nothing.
  webkit_web_view_send_message_to_page(view, message, nullptr, nullptr, nullptr);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* window = static_cast<WebWindow*>(data);
  window->app->bridge().document_gone(window->label);
}

}  // namespace

void emit_event(App& app, bridge::EventTarget const& target, std::string_view event, json const& payload) {
  auto reached = app.bridge().state().events.reached(event, target);
  for (auto const& [id, listener] : reached) {
    WebWindow* window = app.find_window(listener.webview_label);
    if (window == nullptr || window->view == nullptr) continue;
    json delivery = {{"event", listener.event}, {"id", id}, {"payload", payload}};
    send_event(window->view, listener.handler, delivery.dump(-1, ' ', false, json::error_handler_t::replace));
  }
}

void groups::add_event_commands(bridge::CommandGroup& group, App& app) {
  App* owner = &app;
  group.add("listen", [](bridge::CallContext& call) -> Result<json> {
    auto args = groups::decode_listen(call.args, call.webview_label);
    if (!args) return std::unexpected(args.error());
    return call.app.events.add(bridge::EventListenerTable::Listener{std::move(args->event), std::move(args->target),
                                                                    std::string(call.webview_label), args->handler});
  });
  group.add("unlisten", [](bridge::CallContext& call) -> Result<json> {
    auto args = groups::decode_unlisten(call.args);
    if (!args) return std::unexpected(args.error());
    auto removed = call.app.events.remove(args->event, args->event_id, call.webview_label);
    if (!removed) return std::unexpected(removed.error());
    return json(nullptr);
  });
  // "emit" and "emit_to" differ only in how their arguments name the target.
  for (auto [name, decode] : {std::pair{"emit", &groups::decode_emit}, std::pair{"emit_to", &groups::decode_emit_to}}) {
    group.add(name, [owner, decode](bridge::CallContext& call) -> Result<json> {
      auto args = decode(call.args);
      if (!args) return std::unexpected(args.error());
      emit_event(*owner, args->target, args->event, args->payload);
      return json(nullptr);
    });
  }
}

void watch_page(WebWindow& window) {
  g_signal_connect(window.view, "load-changed", G_CALLBACK(on_load_changed), &window);
}

}  // namespace shell
