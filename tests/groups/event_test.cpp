/*
 * Checks the event group from its decoders up: how a target object and each command's arguments
 * are read or refused, what the listen, emit, emit_to and unlisten handlers deliver when run
 * through a CommandGroup against one shared AppState, how the listener table picks who an emission
 * reaches and who may remove a listener, and how the resource table keys objects by web view and
 * id. Calls are built with TestCall, whose context carries the command, the caller's labels and
 * the arguments, and every refusal is compared by its exact message text.
 */
#include <gtest/gtest.h>

#include <functional>

#include "call.hpp"
#include "shell/bridge/app_state.hpp"
#include "shell/groups/event.hpp"

namespace shell::groups {
namespace {

using bridge::EventTarget;
using nlohmann::json;

// Every refused target gives this one text, whatever was wrong with it. The Targets table and the
// emit_to row with no target at all are both checked against the same string.
constexpr char kTargetError[] =
    "invalid args `target` for command `emit_to`: expected {\"kind\": \"Any\"} or {\"kind\": \"Window\" or "
    "\"Webview\", \"label\": a string}";

TEST(EventArgs, Targets) {
  // A kind must be spelled exactly Any, Window or Webview. Any ignores any label, while Window and
  // Webview need a non-empty string label. A missing, empty, numeric or lowercased form is
  // refused, as is a bare string or null in place of an object.
  struct Case {
    char const* json_text;
    std::optional<EventTarget> expected;
  } const cases[] = {
      {R"({"kind":"Any"})", EventTarget::any()},
      {R"({"kind":"Any","label":"ignored"})", EventTarget::any()},
      {R"({"kind":"Window","label":"main"})", EventTarget::window("main")},
      {R"({"kind":"Webview","label":"main"})", EventTarget::webview("main")},
      {R"({"kind":"Window"})", std::nullopt},
      {R"({"kind":"Window","label":""})", std::nullopt},
      {R"({"kind":"Window","label":3})", std::nullopt},
      {R"({"kind":"window","label":"main"})", std::nullopt},
      {R"({"kind":"AnyLabel","label":"main"})", std::nullopt},
      {R"("main")", std::nullopt},
      {R"(null)", std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.json_text);
    // The second argument only names the command inside the refusal message, so every refusal here
    // matches kTargetError.
    auto got = decode_event_target(json::parse(c.json_text), "emit_to");
    if (c.expected) {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(*got, *c.expected);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message, kTargetError);
    }
  }
}

TEST(EventArgs, Commands) {
  auto listen = decode_listen(TestCall("listen", json::parse(R"({"event":"a:b/c-d_e","handler":7})")).context());
  ASSERT_TRUE(listen);
  EXPECT_EQ(listen->target, EventTarget::webview("main"));  // the caller, when none is named
  EXPECT_EQ(listen->handler, 7u);

  // With only an event given, emit reads a null payload and an Any target.
  auto emit = decode_emit(TestCall("emit", json::parse(R"({"event":"x"})")).context());
  ASSERT_TRUE(emit);
  EXPECT_TRUE(emit->payload.is_null());
  EXPECT_EQ(emit->target, EventTarget::any());

  auto emit_to = decode_emit_to(
      TestCall("emit_to", json::parse(R"({"target":{"kind":"Window","label":"w"},"event":"x","payload":[1]})"))
          .context());
  ASSERT_TRUE(emit_to);
  EXPECT_EQ(emit_to->payload, json::array({1}));

  // Each decoder's refusal, as its message.
  using Decoder = std::function<Error(bridge::CallContext const&)>;
  // Turns a decoder of any result type into one that returns just its Error, so decoders of
  // different commands fit one table. A decoder that wrongly accepts yields an Error whose message
  // is accepted, which then fails the comparison with that word visible.
  auto refusal = [](auto decode) -> Decoder {
    return [decode](bridge::CallContext const& call) {
      auto got = decode(call);
      return got ? Error{ErrorKind::unknown, "accepted"} : got.error();
    };
  };
  // Built once and reused by the five listen rows, since each refusal(...) call makes a fresh
  // wrapper.
  Decoder const listen_refusal = refusal(decode_listen);
  // The command text in each message comes from the call. The emit_to row shows that emit_to has
  // no default target and refuses its absence, unlike listen, which defaults to the caller, and
  // emit, which defaults to Any.
  struct Bad {
    char const* command;
    Decoder decode;
    char const* args;
    char const* message;
  } const bad[] = {
      {"listen", listen_refusal, R"({"handler":1})", "invalid args `event` for command `listen`: expected a string"},
      {"listen", listen_refusal, R"({"event":"a b","handler":1})",
       "invalid args `event` for command `listen`: expected an event name of letters, digits, '-', '/', ':' and '_'"},
      {"listen", listen_refusal, R"({"event":"","handler":1})",
       "invalid args `event` for command `listen`: expected an event name of letters, digits, '-', '/', ':' and '_'"},
      {"listen", listen_refusal, R"({"event":"x","handler":-1})",
       "invalid args `handler` for command `listen`: expected a non-negative integer"},
      {"listen", listen_refusal, R"({"event":"x","handler":1,"target":"main"})",
       "invalid args `target` for command `listen`: expected {\"kind\": \"Any\"} or {\"kind\": \"Window\" or "
       "\"Webview\", \"label\": a string}"},
      {"unlisten", refusal(decode_unlisten), R"({"event":"x","eventId":"1"})",
       "invalid args `eventId` for command `unlisten`: expected a non-negative integer"},
      {"emit", refusal(decode_emit), R"({"event":7})", "invalid args `event` for command `emit`: expected a string"},
      {"emit_to", refusal(decode_emit_to), R"({"event":"x"})", kTargetError},
  };
  for (auto const& b : bad) {
    SCOPED_TRACE(b.args);
    EXPECT_EQ(b.decode(TestCall(b.command, json::parse(b.args)).context()).message, b.message);
  }
}

// The commands as the bridge runs them, with a sender that keeps what it is handed.
TEST(EventCommands, ListenEmitUnlisten) {
  std::vector<bridge::EventDelivery> sent;
  bridge::CommandGroup group("event");
  // The sender only records each delivery, so the test can read which web view, handler and text
  // each emission produced.
  add_event_commands(group, [&sent](bridge::EventDelivery const& delivery) { sent.push_back(delivery); });
  // Every run call shares this one AppState, so a listener registered by one call is seen by the
  // emits and unlistens that follow.
  bridge::AppState state;
  auto run = [&](std::string_view command, std::string_view webview, char const* args_text) {
    return TestCall(command, json::parse(args_text), state, webview).run(group);
  };
  // Each listen answers the new listener's id. mine targets its own web view main by default, and
  // theirs targets Any.
  auto mine = run("listen", "main", R"({"event":"e","handler":7})");
  auto theirs = run("listen", "other", R"({"event":"e","handler":8,"target":{"kind":"Any"}})");
  ASSERT_TRUE(mine && theirs);

  // An emit with no target is Any. It reaches both listeners of e even though it comes from other.
  // Each delivery's text carries the event, the listener's id and the payload.
  ASSERT_TRUE(run("emit", "other", R"({"event":"e","payload":{"n":1}})"));
  ASSERT_EQ(sent.size(), 2u);  // in registration order
  EXPECT_EQ(sent[0].webview_label, "main");
  EXPECT_EQ(sent[0].handler, 7u);
  EXPECT_EQ(json::parse(sent[0].text), (json{{"event", "e"}, {"id", *mine}, {"payload", {{"n", 1}}}}));
  EXPECT_EQ(sent[1].webview_label, "other");
  EXPECT_EQ(json::parse(sent[1].text)["id"], *theirs);

  // A label reaches only the listeners that named it; an Any listener hears only Any.
  sent.clear();
  // The Window target labelled main reaches handler 7, whose listener targets the web view main,
  // because a label matches whatever kind named it. Listener 8, registered for Any, is passed
  // over, and the absent payload arrives as null.
  ASSERT_TRUE(run("emit_to", "other", R"({"event":"e","target":{"kind":"Window","label":"main"}})"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].handler, 7u);
  EXPECT_TRUE(json::parse(sent[0].text)["payload"].is_null());

  // Only the web view that listens may take its listener away.
  std::string unlisten = R"({"event":"e","eventId":)" + std::to_string(mine->get<std::uint64_t>()) + "}";
  // Asked from other, the id belongs to a listener of main, so the refusal reads as if the id did
  // not exist at all.
  EXPECT_EQ(run("unlisten", "other", unlisten.c_str()).error().message,
            "listener " + std::to_string(mine->get<std::uint64_t>()) + " not found");
  EXPECT_EQ(*run("unlisten", "main", unlisten.c_str()), json(nullptr));
  sent.clear();
  // With listener 7 gone, an emit reaches only handler 8.
  ASSERT_TRUE(run("emit", "main", R"({"event":"e"})"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].handler, 8u);
  // An emit refuses the same event names that listen does.
  EXPECT_EQ(run("emit", "main", R"({"event":"e e"})").error().message,
            "invalid args `event` for command `emit`: expected an event name of letters, digits, '-', '/', ':' and "
            "'_'");
}

// Four listeners, all of web view main. Three are for event e, with targets Any, the web view main
// and the window other; the fourth is for event f.
TEST(EventListeners, WhoAnEmissionReaches) {
  bridge::EventListenerTable table;
  auto any = table.add({"e", EventTarget::any(), "main", 1});
  auto main_view = table.add({"e", EventTarget::webview("main"), "main", 2});
  auto other_window = table.add({"e", EventTarget::window("other"), "main", 3});
  auto other_event = table.add({"f", EventTarget::any(), "main", 4});
  auto ids = [&](EventTarget const& target) {
    std::vector<std::uint64_t> out;
    for (auto const& [id, listener] : table.reached("e", target)) out.push_back(id);
    return out;
  };
  using Ids = std::vector<std::uint64_t>;
  // An Any emission reaches every listener of e in the order they were added. A labelled emission
  // reaches only listeners whose target carries that label, whatever its kind: window main finds
  // the web view main listener, and webview other finds the window other one. An Any listener is
  // reached by no labelled emission.
  EXPECT_EQ(ids(EventTarget::any()), (Ids{any, main_view, other_window}));
  EXPECT_EQ(ids(EventTarget::window("main")), (Ids{main_view}));
  EXPECT_EQ(ids(EventTarget::webview("other")), (Ids{other_window}));
  EXPECT_EQ(ids(EventTarget::window("nobody")), Ids{});
  (void)other_event;

  // Removal needs the id's own event and web view.
  EXPECT_FALSE(table.remove("f", any, "main"));
  // A wrong event or a wrong web view gives a refusal just as an unknown id does; only the unknown
  // id's message is checked. Once removed, the same id is refused.
  EXPECT_FALSE(table.remove("e", any, "other"));
  EXPECT_EQ(table.remove("e", 99, "main").error().message, "listener 99 not found");
  EXPECT_TRUE(table.remove("e", any, "main"));
  EXPECT_FALSE(table.remove("e", any, "main"));
  table.add({"e", EventTarget::any(), "second", 5});
  // Before release, main owns three listeners (main_view, other_window, other_event) and second
  // owns one. Releasing main leaves that one.
  table.release("main");
  EXPECT_EQ(table.size(), 1u);
}

// Two resource types told apart by the kind each reports. A get of the wrong type names the
// requested type's kind in its refusal, as in is not a other.
struct Thing : bridge::Resource {
  static constexpr std::string_view resource_kind = "thing";
  std::string_view kind() const override { return resource_kind; }
};
struct Other : bridge::Resource {
  static constexpr std::string_view resource_kind = "other";
  std::string_view kind() const override { return resource_kind; }
};

TEST(ResourceTable, OwnershipKindsAndLifetime) {
  bridge::AppState state;
  auto a = state.resources.add("main", std::make_shared<Thing>());
  auto b = state.resources.add("second", std::make_shared<Thing>());
  bridge::ResourceTable another;
  auto c = another.add("main", std::make_shared<Thing>());
  EXPECT_NE(a, b);
  // Ids come from one counter shared by every table, so the id in a second table still differs
  // from those of the first.
  EXPECT_NE(c, a);  // one counter for every table
  EXPECT_NE(c, b);

  EXPECT_TRUE(state.resources.get<Thing>("main", a));
  // A resource is found only under the web view that added it.
  EXPECT_EQ(state.resources.get<Thing>("second", a).error().message, "resource " + std::to_string(a) + " not found");
  EXPECT_EQ(state.resources.get<Other>("main", a).error().message,
            "resource " + std::to_string(a) + " is not a other");

  // A holder keeps the object after close; the id is gone for good.
  auto held = *state.resources.get<Thing>("main", a);
  EXPECT_TRUE(state.resources.close("main", a));
  EXPECT_FALSE(state.resources.close("main", a));
  EXPECT_FALSE(state.resources.get<Thing>("main", a));
  // After close, held is the only owner left, so the table dropped its own reference.
  EXPECT_EQ(held.use_count(), 1);
  auto d = state.resources.add("main", std::make_shared<Thing>());
  // Closed ids are not handed out again: the next id is above every earlier one.
  EXPECT_GT(d, c);

  // The page going takes its resources and listeners, and moves its document on.
  state.events.add({"e", EventTarget::any(), "main", 1});
  auto before = state.document("main");
  // page_gone drops only the resources and listeners of main and gives main a new document value.
  // The resource of second stays.
  state.page_gone("main");
  EXPECT_NE(state.document("main"), before);
  EXPECT_FALSE(state.resources.get<Thing>("main", d));
  EXPECT_TRUE(state.resources.get<Thing>("second", b));
  EXPECT_EQ(state.events.size(), 0u);
}

}  // namespace
}  // namespace shell::groups
