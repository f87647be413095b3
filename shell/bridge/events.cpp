#include "shell/bridge/events.hpp"

#include <utility>

namespace shell::bridge {

bool reaches(EventTarget const& emission, EventTarget const& listener) {
  if (emission.kind == EventTarget::Kind::any) return true;
  if (listener.kind == EventTarget::Kind::any) return false;
  return emission.label == listener.label;
}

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

std::vector<EventDelivery> EventListenerTable::deliveries(std::string_view event, EventTarget const& emission,
                                                          nlohmann::json const& payload) const {
  std::vector<EventDelivery> out;
  for (auto const& [id, listener] : reached(event, emission)) {
    nlohmann::json delivery = {{"event", listener.event}, {"id", id}, {"payload", payload}};
    // Text that is not UTF-8 is replaced: a delivery never fails on it.
    out.push_back({listener.webview_label, listener.handler,
                   delivery.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
  }
  return out;
}

void EventListenerTable::release(std::string_view webview_label) {
  std::erase_if(listeners_, [webview_label](auto const& entry) { return entry.second.webview_label == webview_label; });
}

}  // namespace shell::bridge
