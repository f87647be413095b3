#pragma once

// Event delivery into pages, and the page lifetime the event and resource
// tables follow. Main thread only.
//
// A page listens with
//   const handler = window.__SHELL__.callback(fn);
//   const id = await window.__SHELL__.invoke("plugin:event|listen",
//       {event: "name", target: {kind: "Any"}, handler});
// and fn is then called with {event, id, payload} for every emission that
// reaches the listener, in emission order, until it unlistens or its page
// goes. Payloads are any JSON value; they travel as JSON text and are parsed
// in the page's context, never run as script.

#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/bridge/events.hpp"
#include "shell/bridge/registry.hpp"

namespace shell {

class App;
struct WebWindow;

// Delivers to every listener the emission reaches (see shell/bridge/events.hpp).
void emit_event(App& app, bridge::EventTarget const& target, std::string_view event, nlohmann::json const& payload);

// The event group's commands.
void add_event_commands(bridge::CommandGroup& group, App& app);

// Follows the web view's documents: when a new one is committed the old
// page's listeners and resources go. Called once per web view, at creation.
void watch_page(WebWindow& window);

}  // namespace shell
