#pragma once

// Event listeners of the event group and the wire form of a delivery.
//
// A listener is registered by a web view for an event name and a target
// (what the listener subscribes to). An emission names a target too:
//   - an emission to Any (every "emit", and "emit_to" Any) reaches every
//     listener of the event;
//   - an emission to a window or web view label reaches the listeners whose
//     target is a window or web view of that label. A window and its one web
//     view carry the same label in this shell, so both kinds name the same
//     place; Any listeners get only emissions to Any.
// Listeners are delivered to in registration order; a web view's listeners
// go when its page goes.
//
// Delivery: the shell sends the web view's page a message named "orv.event"
// with (page callback id, JSON text of {event, id, payload}); the web process
// extension parses the text into a value and calls the callback with it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/error.hpp"

namespace shell::bridge {

inline constexpr char event_message_name[] = "orv.event";
inline constexpr char event_signature[] = "(ts)";

struct EventTarget {
  enum class Kind { any, window, webview };
  Kind kind = Kind::any;
  std::string label;  // empty for any

  static EventTarget any() { return {}; }
  static EventTarget window(std::string label) { return {Kind::window, std::move(label)}; }
  static EventTarget webview(std::string label) { return {Kind::webview, std::move(label)}; }
  bool operator==(EventTarget const&) const = default;
};

// Whether an emission to `emission` reaches a listener subscribed to `listener`.
bool reaches(EventTarget const& emission, EventTarget const& listener);

// Removes listener `id` for the web view that registered it. Both listener
// tables (the app group's and the event group's) remove this way: "listener
// <id> not found" for an id that is unknown, of another event or of another
// web view, so a page cannot tell another page's listener from none.
template <class Listener>
Result<void> remove_own_listener(std::map<std::uint64_t, Listener>& listeners, std::string_view event,
                                 std::uint64_t id, std::string_view webview_label) {
  auto it = listeners.find(id);
  if (it == listeners.end() || it->second.event != event || it->second.webview_label != webview_label) {
    return fail(ErrorKind::listener, "listener " + std::to_string(id) + " not found");
  }
  listeners.erase(it);
  return {};
}

// One message of an emission: the page of `webview_label` calls its
// callback `handler` with `text`, the delivery's JSON text.
struct EventDelivery {
  std::string webview_label;
  std::uint64_t handler = 0;
  std::string text;
};

class EventListenerTable {
 public:
  struct Listener {
    std::string event;
    EventTarget target;
    std::string webview_label;  // the web view that listens
    std::uint64_t handler = 0;  // the page's callback id
  };

  std::uint64_t add(Listener listener);
  // "listener <id> not found" for an id that is unknown, of another event or
  // of another web view.
  Result<void> remove(std::string_view event, std::uint64_t id, std::string_view webview_label);
  // The listeners an emission reaches, by id in registration order. Copies,
  // so a delivery may change the table.
  std::vector<std::pair<std::uint64_t, Listener>> reached(std::string_view event, EventTarget const& emission) const;
  // Hands `send` what the emission sends, one delivery for each listener it
  // reaches, in the same order: all a toolkit needs to pass it on. The
  // payload is written as text once, and each delivery's text is made just
  // before it is sent, so a large payload is held once more, not once per
  // listener. `send` may change the table (it sees the listeners reached
  // when the emission began).
  void deliver(std::string_view event, EventTarget const& emission, nlohmann::json const& payload,
               std::function<void(EventDelivery const&)> const& send) const;
  void release(std::string_view webview_label);
  std::size_t size() const { return listeners_.size(); }

 private:
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Listener> listeners_;
};

}  // namespace shell::bridge
