#include "shell/bridge/events.hpp"

#include <utility>

namespace shell::bridge {

// Only the labels are compared, never the kinds. An emission to window "main" therefore reaches a
// listener on web view "main", and an emission to any label never reaches a listener subscribed to
// Any.
bool reaches(EventTarget const& emission, EventTarget const& listener) {
  if (emission.kind == EventTarget::Kind::any) return true;
  if (listener.kind == EventTarget::Kind::any) return false;
  return emission.label == listener.label;
}

// Ids start at 1 and only grow, so the map's key order is the registration order, and a removed id
// is never handed out again.
std::uint64_t EventListenerTable::add(Listener listener) {
  std::uint64_t id = next_id_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

Result<void> EventListenerTable::remove(std::string_view event, std::uint64_t id, std::string_view webview_label) {
  return remove_own_listener(listeners_, event, id, webview_label);
}

std::vector<std::pair<std::uint64_t, EventListenerTable::Listener>> EventListenerTable::reached(
    std::string_view event, EventTarget const& emission) const {
  std::vector<std::pair<std::uint64_t, Listener>> out;
  for (auto const& [id, listener] : listeners_) {
    if (listener.event == event && reaches(emission, listener.target)) out.emplace_back(id, listener);
  }
  return out;
}

void EventListenerTable::deliver(std::string_view event, EventTarget const& emission, nlohmann::json const& payload,
                                 std::function<void(EventDelivery const&)> const& send) const {
  auto listeners = reached(event, emission);
  // When no listener is reached, the payload is never written as text.
  if (listeners.empty()) return;
  // Text that is not UTF-8 is replaced: a delivery never fails on it.
  auto text_of = [](nlohmann::json const& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  // {"event":…,"id":…,"payload":…}, as the JSON object would be written (its
  // keys in order), with the payload's text made once.
  std::string const payload_text = text_of(payload);
  std::string const event_text = text_of(nlohmann::json(std::string(event)));
  // For example, event "ready", id 3 and payload {"a":1} give
  // {"event":"ready","id":3,"payload":{"a":1}}. The reserved 40 bytes cover the fixed punctuation
  // and the id digits.
  for (auto const& [id, listener] : listeners) {
    EventDelivery delivery{listener.webview_label, listener.handler, {}};
    delivery.text.reserve(payload_text.size() + event_text.size() + 40);
    delivery.text += "{\"event\":";
    delivery.text += event_text;
    delivery.text += ",\"id\":";
    delivery.text += std::to_string(id);
    delivery.text += ",\"payload\":";
    delivery.text += payload_text;
    delivery.text += '}';
    send(delivery);
  }
}

// Drops every listener the web view registered, whatever its event or target.
void EventListenerTable::release(std::string_view webview_label) {
  std::erase_if(listeners_, [webview_label](auto const& entry) { return entry.second.webview_label == webview_label; });
}

}  // namespace shell::bridge
