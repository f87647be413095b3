// The event group: event names, the argument decoding of listen, unlisten,
// emit and emit_to, and the listener table they drive. Input: one call a
// line, "<command>[@<web view>] <arguments>", where the command is listen,
// unlisten, emit, emit_to or gone (the web view's page went); the web view
// is "main" unless named. The first line is also taken as an event name.
//
// Properties: an event name is accepted exactly when it is non-empty and
// made of [A-Za-z0-9-/:_]; each decoder accepts exactly what a reference
// reading of the arguments accepts, gives back the fields it was handed
// (a listener's target is the calling web view unless given, a missing
// payload is null) and refuses anything else with an "InvalidArgs" error
// naming the command; the listener table agrees with a model of it: ids
// count up, unlisten removes only a listener of that event and web view, an
// emission reaches exactly the listeners the targeting rule picks, in
// registration order, each sent {event, id, payload} for its web view's
// handler, and a page's going takes exactly its listeners.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_calls.hpp"
#include "fuzz_check.hpp"
#include "shell/bridge/app_state.hpp"
#include "shell/bridge/args.hpp"
#include "shell/bridge/events.hpp"
#include "shell/bridge/message.hpp"
#include "shell/groups/event.hpp"

namespace {

using nlohmann::json;
using shell::bridge::EventTarget;
using namespace shell::groups;

bool reference_event_name(std::string_view name) {
  static constexpr std::string_view allowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-/:_";
  return !name.empty() && name.find_first_not_of(allowed) == std::string_view::npos;
}

std::optional<std::string> event_of(json const& args) {
  if (!args.contains("event") || !args["event"].is_string()) return std::nullopt;
  std::string name = args["event"].get<std::string>();
  if (!reference_event_name(name)) return std::nullopt;
  return name;
}

bool non_negative_integer(json const& args, char const* field) {
  if (!args.contains(field)) return false;
  json const& v = args[field];
  return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

std::optional<EventTarget> reference_target(json const& value) {
  if (!value.is_object() || !value.contains("kind") || !value["kind"].is_string()) return std::nullopt;
  std::string const& kind = value["kind"].get_ref<std::string const&>();
  if (kind == "Any") return EventTarget::any();
  if (kind != "Window" && kind != "Webview") return std::nullopt;
  if (!value.contains("label") || !value["label"].is_string() || value["label"].get<std::string>().empty()) {
    return std::nullopt;
  }
  std::string label = value["label"].get<std::string>();
  return kind == "Window" ? EventTarget::window(label) : EventTarget::webview(label);
}

// An emission to Any reaches everything; one to a label reaches listeners
// of that label, window or web view alike.
bool reference_reaches(EventTarget const& emission, EventTarget const& listener) {
  if (emission.kind == EventTarget::Kind::any) return true;
  return listener.kind != EventTarget::Kind::any && listener.label == emission.label;
}

void check_refusal(shell::Error const& error, std::string_view command) {
  ORV_FUZZ_CHECK(error.kind == shell::ErrorKind::invalid_args);
  ORV_FUZZ_CHECK(error.message.starts_with("invalid args `"));
  ORV_FUZZ_CHECK(error.message.find("` for command `" + std::string(command) + "`: expected ") != std::string::npos);
}

json payload_of(json const& args) { return args.contains("payload") ? args["payload"] : json(nullptr); }

struct ModelListener {
  std::uint64_t id;
  std::string event;
  EventTarget target;
  std::string webview;
  std::uint64_t handler;
};

struct Model {
  shell::bridge::EventListenerTable table;
  std::vector<ModelListener> listeners;  // in registration order
  std::uint64_t last_id = 0;

  void check_emission(std::string const& event, EventTarget const& emission) const {
    auto reached = table.reached(event, emission);
    std::vector<ModelListener const*> expected;
    for (auto const& l : listeners) {
      if (l.event == event && reference_reaches(emission, l.target)) expected.push_back(&l);
    }
    ORV_FUZZ_CHECK(reached.size() == expected.size());
    for (std::size_t i = 0; i < reached.size(); ++i) {
      auto const& [id, got] = reached[i];
      ModelListener const& want = *expected[i];
      ORV_FUZZ_CHECK(id == want.id && got.event == want.event && got.target == want.target &&
                     got.webview_label == want.webview && got.handler == want.handler);
    }
  }
};

void run_call(Model& m, std::string_view command, std::string const& webview, json const& args) {
  auto event = event_of(args);
  shell::bridge::AppState state;
  shell::bridge::CallContext call{command, webview, webview, args, state};
  if (command == "listen") {
    std::optional<EventTarget> target = EventTarget::webview(webview);
    if (args.contains("target") && !args["target"].is_null()) target = reference_target(args["target"]);
    bool valid = event && non_negative_integer(args, "handler") && target;
    auto got = decode_listen(call);
    ORV_FUZZ_CHECK(got.has_value() == valid);
    if (!got) return check_refusal(got.error(), "listen");
    ORV_FUZZ_CHECK(got->event == *event && got->target == *target &&
                   got->handler == args["handler"].get<std::uint64_t>());
    std::uint64_t id = m.table.add({got->event, got->target, webview, got->handler});
    ORV_FUZZ_CHECK(id > m.last_id);
    m.last_id = id;
    m.listeners.push_back({id, got->event, got->target, webview, got->handler});
  } else if (command == "unlisten") {
    bool valid = event && non_negative_integer(args, "eventId");
    auto got = decode_unlisten(call);
    ORV_FUZZ_CHECK(got.has_value() == valid);
    if (!got) return check_refusal(got.error(), "unlisten");
    ORV_FUZZ_CHECK(got->event == *event && got->event_id == args["eventId"].get<std::uint64_t>());
    auto it = std::find_if(m.listeners.begin(), m.listeners.end(), [&](ModelListener const& l) {
      return l.id == got->event_id && l.event == got->event && l.webview == webview;
    });
    auto removed = m.table.remove(got->event, got->event_id, webview);
    ORV_FUZZ_CHECK(removed.has_value() == (it != m.listeners.end()));
    if (removed) {
      m.listeners.erase(it);
    } else {
      ORV_FUZZ_CHECK(removed.error().message == "listener " + std::to_string(got->event_id) + " not found");
    }
  } else if (command == "emit" || command == "emit_to") {
    std::optional<EventTarget> target = EventTarget::any();
    if (command == "emit_to") target = args.contains("target") ? reference_target(args["target"]) : std::nullopt;
    bool valid = event && target;
    auto got = command == "emit" ? decode_emit(call) : decode_emit_to(call);
    ORV_FUZZ_CHECK(got.has_value() == valid);
    if (!got) return check_refusal(got.error(), command);
    ORV_FUZZ_CHECK(got->event == *event && got->target == *target && got->payload == payload_of(args));
    m.check_emission(got->event, got->target);
    auto reached = m.table.reached(got->event, got->target);
    std::vector<shell::bridge::EventDelivery> sent;
    m.table.deliver(got->event, got->target, got->payload,
                    [&sent](shell::bridge::EventDelivery const& delivery) { sent.push_back(delivery); });
    ORV_FUZZ_CHECK(sent.size() == reached.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      auto const& [id, listener] = reached[i];
      json const want = {{"event", listener.event}, {"id", id}, {"payload", got->payload}};
      ORV_FUZZ_CHECK(sent[i].webview_label == listener.webview_label && sent[i].handler == listener.handler &&
                     json::parse(sent[i].text) == want);
    }
  } else if (command == "gone") {
    m.table.release(webview);
    std::erase_if(m.listeners, [&](ModelListener const& l) { return l.webview == webview; });
  }
  ORV_FUZZ_CHECK(m.table.size() == m.listeners.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view rest = orv::fuzz::as_text(data, size);
  {
    std::string_view probe = rest;
    std::string_view name = orv::fuzz::next_line(probe);
    ORV_FUZZ_CHECK(shell::bridge::is_valid_event_name(name) == reference_event_name(name));
  }
  Model model;
  orv::fuzz::for_each_call(rest, 64, [&](std::string_view command, std::string const& webview, json args) {
    run_call(model, command, webview, args);
    // Whatever else happened, every event the model knows reaches what it should.
    for (auto const& l : model.listeners) {
      model.check_emission(l.event, EventTarget::any());
      model.check_emission(l.event, EventTarget::window(l.target.label.empty() ? l.webview : l.target.label));
    }
  });
  return 0;
}
