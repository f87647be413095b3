#pragma once

// What command handlers may read and change: the application's identity as
// the app group reports it, the app-level event listeners and the internal
// channels. Lives on the main thread, owned by the running application.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/bridge/events.hpp"
#include "shell/bridge/resources.hpp"
#include "shell/core/error.hpp"

namespace shell::bridge {

struct AppInfo {
  std::string name;                        // package description name
  std::string version;                     // package description version text
  std::string identifier;                  // configuration identifier
  std::optional<std::string> bundle_type;  // installer kind name, absent when unknown
};

// Data handed to one web view outside a call's own reply. A channel belongs
// to the web view it was opened for; only that web view can fetch it, once.
class ChannelStore {
 public:
  std::uint64_t open(std::string webview_label, nlohmann::json payload);
  // The payload, removed from the store; "channel <id> not found" for an id
  // that is unknown or owned by another web view (the two look the same).
  Result<nlohmann::json> take(std::uint64_t id, std::string_view webview_label);
  std::size_t size() const { return channels_.size(); }

 private:
  struct Channel {
    std::string webview_label;
    nlohmann::json payload;
  };
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Channel> channels_;
};

// App-level event listeners: a web view registers interest in an app event
// by name and gets an id back; it removes the listener with that id.
class ListenerTable {
 public:
  struct Listener {
    std::string event;
    std::string webview_label;
  };
  std::uint64_t add(std::string event, std::string webview_label);
  // "listener <id> not found" for an id that is unknown, owned by another
  // web view, or registered for another event.
  Result<void> remove(std::string_view event, std::uint64_t id, std::string_view webview_label);
  std::size_t size() const { return listeners_.size(); }

 private:
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Listener> listeners_;
};

struct AppState {
  AppInfo info;
  ChannelStore channels;
  ListenerTable listeners;
  EventListenerTable events;
  ResourceTable resources;
  // Counts each web view's documents: a handler that answers later compares
  // it to tell whether the page that asked is still there.
  std::map<std::string, std::uint64_t, std::less<>> documents;

  std::uint64_t document(std::string_view webview_label) const;
  // The web view's page went (a new document, or the web view's end): its
  // event listeners and resources go with it.
  void page_gone(std::string_view webview_label);
};

}  // namespace shell::bridge
