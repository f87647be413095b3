#include "shell/groups/event.hpp"

#include <webkit2/webkit2.h>

#include "shell/gtk/app_internal.hpp"

namespace shell {
namespace {

void send_event(App& app, bridge::EventDelivery const& delivery) {
  WebWindow* window = app.find_window(delivery.webview_label);
  if (window == nullptr || window->view == nullptr) return;
  GVariant* parameters =
      g_variant_new(bridge::event_signature, static_cast<guint64>(delivery.handler), delivery.text.c_str());
  // Both are floating: the message takes the parameters, and sending takes
  // the message. No reply is wanted; the page acknowledges nothing.
  WebKitUserMessage* message = webkit_user_message_new(bridge::event_message_name, parameters);
  webkit_web_view_send_message_to_page(window->view, message, nullptr, nullptr, nullptr);
}

}  // namespace

void emit_event(App& app, bridge::EventTarget const& target, std::string_view event, nlohmann::json const& payload) {
  app.bridge().deliver(event, target, payload, [&app](bridge::EventDelivery const& delivery) { send_event(app, delivery); });
}

void groups::add_event_commands(bridge::CommandGroup& group, App& app) {
  groups::add_event_commands(group, [owner = &app](bridge::EventDelivery const& delivery) { send_event(*owner, delivery); });
}

}  // namespace shell
