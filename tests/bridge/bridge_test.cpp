/*
 * Tests for Bridge::handle, the path every page call takes. The run key is checked before anything
 * else, so a wrong key is dropped even from an unreadable frame; the frame and top document
 * addresses, the access check, the arguments and the command group then decide the reply.
 * BridgeTest builds a Bridge around a freshly drawn key, the built-in groups, an app-info state
 * and table_check, and it records every log line. That lets tests assert that ordinary calls log
 * nothing. The cases cover allowed and refused calls, wrong keys, bad arguments, the GVariant wire
 * form, the app group, listener ownership, one-shot channels and registry order.
 */
#include <gtest/gtest.h>
#include <glib.h>

#include <set>
#include <string>
#include <vector>

#include "shell/bridge/bridge.hpp"
#include "shell/groups/app.hpp"
#include "shell/groups/list.hpp"

namespace shell::bridge {
namespace {

using nlohmann::json;

// The access check's contract, reduced to a table: a local page in the
// window "main" may call the listed keys; the fetch key is never checked; a
// local call without the group prefix goes unchecked.
Result<AccessGranted> table_check(std::string_view key, PageOrigin const& origin, std::string_view window,
                                  std::string_view) {
  // std::less<> makes the set transparent, so contains() accepts the string_view key without
  // building a std::string. Some granted keys (tray|new, window|title, window|activity_name) have
  // no handler in the registry, which lets tests show that a granted call still fails when nothing
  // handles it.
  static std::set<std::string, std::less<>> const granted = {
      "plugin:app|name",         "plugin:app|version",           "plugin:app|identifier",
      "plugin:app|bundle_type",  "plugin:app|toolkit_version",   "plugin:app|supports_multiple_windows",
      "plugin:app|register_listener", "plugin:app|remove_listener", "plugin:tray|new",
      "plugin:window|activity_name",  "plugin:window|title"};
  // The fetch key is granted before any origin or window check. That is why the channel test can
  // fetch from a window with no grants.
  if (key == channel_fetch_key) return AccessGranted{};
  bool plugin = key.starts_with("plugin:");
  // A local call without the "plugin:" prefix gets "not found" rather than "not allowed", as in
  // the my_command rows. From a remote page the same key falls through to "not allowed".
  if (!plugin && origin.is_local()) return fail(ErrorKind::access, "Command " + std::string(key) + " not found");
  // Grants hold only for local pages in the window labelled exactly "main". The comparison is
  // case-sensitive, so "Main" is refused.
  if (origin.is_local() && window == "main" && granted.contains(key)) return AccessGranted{};
  return fail(ErrorKind::access, "Command " + std::string(key) + " not allowed by ACL");
}

class BridgeTest : public ::testing::Test {
 protected:
  // Each test starts with app info that has no bundle type, so bundle_type answers null until make
  // is called with one.
  void SetUp() override { bridge_ = make({}); }

  // make draws a new key and overwrites key_, so key_ always belongs to the bridge made most
  // recently. A bridge made but not stored in bridge_ would leave call() sending a key that
  // bridge_ does not accept.
  std::unique_ptr<Bridge> make(std::optional<std::string> bundle) {
    auto key = RunKey::draw();
    key_ = std::string(key->text());
    CommandRegistry registry;
    // EXPECT is used instead of ASSERT because gtest's ASSERT macros can only be used in functions
    // that return void.
    EXPECT_TRUE(shell::groups::register_builtin_groups(registry));
    AppState state;
    state.info = AppInfo{"Quelvane Orv", "0.1.0", "com.marrowby.orv", std::move(bundle)};
    // This frontend address decides which frames count as local. kApp shares its scheme, host and
    // default port.
    auto b = std::make_unique<Bridge>(*Url::parse("https://orv.example.test/admin"), std::move(*key), table_check,
                                      std::move(registry), std::move(state));
    // The logger captures this, so it must not outlive the fixture.
    b->set_log([this](std::string_view line) { log_.emplace_back(line); });
    return b;
  }

  // By default a call comes from the local kApp frame, in window and web view "main", with an
  // empty object and no top address.
  std::optional<Reply> call(std::string cmd, std::string args = "{}", std::string frame = kApp,
                            std::string window = "main", std::string webview = "main") {
    return bridge_->handle(InvokeMessage{key_, std::move(cmd), std::move(args), std::move(frame)}, window, webview);
  }

  // The reply as the page sees it: the fulfilled value, or the rejection value.
  static json value(std::optional<Reply> const& reply) { return json::parse(reply->value_json); }

  static constexpr char const* kApp = "https://orv.example.test/admin/page";
  std::unique_ptr<Bridge> bridge_;
  std::string key_;
  std::vector<std::string> log_;
};

// The rows take one command through each refusal: another host or port, an unreadable frame
// address, the wrong window and an ungranted key. They also include a granted key in a group the
// registry lacks ("plugin tray not found"), a granted command missing from its group, and an
// unprefixed command. Every row still gets an answer.
TEST_F(BridgeTest, RoadOfOneCall) {
  struct Case {
    char const* cmd;
    char const* frame;
    char const* window;
    bool fulfilled;
    json expected;
  } const cases[] = {
      {"plugin:app|name", kApp, "main", true, "Quelvane Orv"},
      {"plugin:app|name", "orv://localhost/index.html", "main", true, "Quelvane Orv"},
      {"plugin:app|name", "https://evil.test/admin", "main", false, "Command plugin:app|name not allowed by ACL"},
      {"plugin:app|name", "https://orv.example.test:444/", "main", false, "Command plugin:app|name not allowed by ACL"},
      {"plugin:app|name", "::garbage::", "main", false, "Command plugin:app|name not allowed by ACL"},
      {"plugin:app|name", kApp, "Main", false, "Command plugin:app|name not allowed by ACL"},
      {"plugin:window|close", kApp, "main", false, "Command plugin:window|close not allowed by ACL"},
      {"plugin:app|Name", kApp, "main", false, "Command plugin:app|Name not allowed by ACL"},
      {"plugin:tray|new", kApp, "main", false, "plugin tray not found"},
      {"plugin:window|title", kApp, "main", false, "Command title not found"},
      {"plugin:window|activity_name", kApp, "main", false, "Command activity_name not found"},
      {"my_command", kApp, "main", false, "Command my_command not found"},
      {"my_command", "https://evil.test/", "main", false, "Command my_command not allowed by ACL"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.cmd) + " from " + c.frame + " in " + c.window);
    auto reply = call(c.cmd, "{}", c.frame, c.window);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->fulfilled, c.fulfilled);
    EXPECT_EQ(value(reply), c.expected);
  }
  // Refused calls that carry the right key leave no log line here; only the wrong-key path writes
  // one.
  EXPECT_TRUE(log_.empty());
}

// A frame of the application's own inside a remote top document speaks for
// that document: its calls are judged as remote ones.
TEST_F(BridgeTest, AppFrameUnderARemoteTopDocumentIsJudgedByTheTop) {
  struct Case {
    char const* top;
    bool fulfilled;
    json expected;
  } const cases[] = {
      {"https://evil.example", false, "Command plugin:app|name not allowed by ACL"},
      {"https://evil.example/admin/page", false, "Command plugin:app|name not allowed by ACL"},
      {"https://orv.example.test:444/", false, "Command plugin:app|name not allowed by ACL"},
      {kApp, true, "Quelvane Orv"},
      {"orv://localhost/index.html", true, "Quelvane Orv"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.top);
    // The fifth InvokeMessage field is the top document's address. A remote top turns even the
    // local kApp frame into a remote caller, so the grants for "main" no longer apply.
    auto reply = bridge_->handle(InvokeMessage{key_, "plugin:app|name", "{}", kApp, c.top}, "main", "main");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->fulfilled, c.fulfilled);
    EXPECT_EQ(value(reply), c.expected);
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(BridgeTest, WrongKeyIsDroppedWithOneLineThatHidesTheKey) {
  std::string wrong = key_;
  // Changing only the first character gives a key of the right length that differs in one place.
  // The other candidates are empty, one character short and one character long.
  wrong.front() = wrong.front() == 'a' ? 'b' : 'a';
  for (std::string const& candidate : {wrong, std::string(), key_.substr(1), key_ + "x"}) {
    log_.clear();
    auto reply = bridge_->handle(InvokeMessage{candidate, "plugin:app|name", "{}", kApp}, "main", "main");
    EXPECT_FALSE(reply.has_value());
    ASSERT_EQ(log_.size(), 1u);
    // The line must contain neither the real key nor the candidate, but it must name the command.
    // The empty candidate is skipped because find("") always returns 0.
    EXPECT_EQ(log_[0].find(key_), std::string::npos);
    if (!candidate.empty()) {
      EXPECT_EQ(log_[0].find(candidate), std::string::npos);
    }
    EXPECT_NE(log_[0].find("plugin:app|name"), std::string::npos);
  }
  // A wrong key from an unreadable frame is still dropped, not answered.
  log_.clear();
  // The frame "::" cannot be read, yet the key check still comes first. The message is dropped
  // with one log line instead of getting an error reply.
  EXPECT_FALSE(bridge_->handle(InvokeMessage{wrong, "x", "{}", "::"}, "main", "main").has_value());
  EXPECT_EQ(log_.size(), 1u);
  // Control characters from the page cannot forge extra log lines.
  log_.clear();
  // The command text comes from the page and ends up in the log line, so its newline must not
  // survive as a line break.
  bridge_->handle(InvokeMessage{wrong, "a\nthread 'main' stopped", "{}", kApp}, "main", "main");
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].find('\n'), std::string::npos);
}

TEST_F(BridgeTest, BadArgumentsGetAnErrorAndTheBridgeStaysUsable) {
  // nested(n) gives n opening brackets followed by n closing ones. Inside the outer object,
  // nested(127) reaches depth 128 and passes, while nested(128) reaches 129 and is refused, so the
  // limit counts the object itself.
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  std::string deep_ok = "{\"a\":" + nested(127) + "}";
  std::string too_deep = "{\"a\":" + nested(128) + "}";
  // Brackets inside a string value are text, not nesting, so 500 of them pass.
  std::string brackets_in_string = "{\"a\":\"" + std::string(500, '[') + "\"}";
  // The string alone is max_args_bytes long, and the object syntax around it pushes the total past
  // the limit.
  std::string big = "{\"a\":\"" + std::string(max_args_bytes, 'x') + "\"}";
  struct Case {
    std::string args;
    char const* error;  // null: the call goes through
  } const cases[] = {
      {"{}", nullptr},
      {"", nullptr},
      {"null", nullptr},
      {deep_ok, nullptr},
      {brackets_in_string, nullptr},
      {too_deep, "invalid args: nested deeper than 128 levels"},
      {big, "invalid args: larger than 90527064 bytes"},
      {"[1,2]", "invalid args: expected a JSON object"},
      {"\"text\"", "invalid args: expected a JSON object"},
      {"{", "invalid args: not JSON"},
      {"{\"a\":1}}", "invalid args: not JSON"},
      {"{\"a\":\"\xff\"}", "invalid args: not JSON"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.args.substr(0, 40));
    // version is granted, so every row reaches the argument check. Empty text and "null" pass as
    // no arguments, and the last row is refused because of its invalid UTF-8 byte.
    auto reply = call("plugin:app|version", c.args);
    ASSERT_TRUE(reply);
    if (c.error == nullptr) {
      EXPECT_TRUE(reply->fulfilled);
      EXPECT_EQ(value(reply), "0.1.0");
    } else {
      EXPECT_FALSE(reply->fulfilled);
      EXPECT_EQ(value(reply), c.error);
    }
  }
}

TEST_F(BridgeTest, MalformedWireMessagesGetAnErrorReply) {
  // The inputs are four strings where five are expected, a well-formed control, an integer in the
  // args slot, and a bare string. Only the control is fulfilled; the rest, and a null pointer,
  // still get an error reply rather than none.
  GVariant* wrong_types[] = {
      g_variant_new("(ssss)", "a", "b", "c", "d"),
      g_variant_new("(sssss)", key_.c_str(), "plugin:app|name", "{}", kApp, ""),  // control: well formed
      g_variant_new("(ssiss)", key_.c_str(), "plugin:app|name", 3, kApp, ""),
      g_variant_new_string("plugin:app|name"),
  };
  std::vector<bool> fulfilled;
  for (GVariant* v : wrong_types) {
    // g_variant_new returns a floating reference. ref_sink makes it one this loop owns, and the
    // unref below releases it.
    g_variant_ref_sink(v);
    auto reply = bridge_->handle(v, "main", "main");
    ASSERT_TRUE(reply);
    fulfilled.push_back(reply->fulfilled);
    g_variant_unref(v);
  }
  EXPECT_EQ(fulfilled, (std::vector<bool>{false, true, false, false}));
  auto none = bridge_->handle(static_cast<GVariant*>(nullptr), "main", "main");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->fulfilled);
}

TEST_F(BridgeTest, WireFormRoundTrips) {
  // Escaped JSON and a non-ASCII frame address must come back byte for byte; the key field is not
  // compared.
  InvokeMessage m{"k", "plugin:app|name", "{\"a\":\"\\u00e9\"}", "https://h/\xc3\xa9", "https://t"};
  GVariant* v = g_variant_ref_sink(encode_invoke(m));
  auto back = decode_invoke(v);
  g_variant_unref(v);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->command, m.command);
  EXPECT_EQ(back->args_json, m.args_json);
  EXPECT_EQ(back->frame_address, m.frame_address);
  EXPECT_EQ(back->top_address, m.top_address);

  // The error text holds quotes and a newline. It travels as JSON, so parsing value_json restores
  // the original string.
  Reply r = Reply::error("line \"quoted\"\n");
  GVariant* rv = g_variant_ref_sink(encode_reply(r));
  auto rback = decode_reply(rv);
  g_variant_unref(rv);
  ASSERT_TRUE(rback);
  EXPECT_FALSE(rback->fulfilled);
  EXPECT_EQ(json::parse(rback->value_json), "line \"quoted\"\n");
}

TEST_F(BridgeTest, AppGroupAnswers) {
  EXPECT_EQ(value(call("plugin:app|identifier")), "com.marrowby.orv");
  EXPECT_EQ(value(call("plugin:app|toolkit_version")), std::string(shell::groups::toolkit_version));
  EXPECT_EQ(value(call("plugin:app|supports_multiple_windows")), true);
  // With no bundle type the answer is JSON null. Replacing bridge_ through make also replaces
  // key_, so call() keeps working.
  EXPECT_EQ(value(call("plugin:app|bundle_type")), nullptr);
  bridge_ = make("deb");
  EXPECT_EQ(value(call("plugin:app|bundle_type")), "deb");
}

TEST_F(BridgeTest, ListenersBelongToTheirWebViewAndEvent) {
  // Two registrations for the same event in the same web view must get different numeric ids.
  auto first = call("plugin:app|register_listener", R"({"event":"app:resumed"})");
  auto second = call("plugin:app|register_listener", R"({"event":"app:resumed"})");
  ASSERT_TRUE(first->fulfilled && second->fulfilled);
  auto id = value(first).get<std::uint64_t>();
  EXPECT_NE(id, value(second).get<std::uint64_t>());
  std::string remove = R"({"event":"app:resumed","id":)" + std::to_string(id) + "}";
  std::string remove_other_event = R"({"event":"app:paused","id":)" + std::to_string(id) + "}";

  struct Step {
    std::string args;
    char const* webview;
    bool fulfilled;
  } const steps[] = {
      {remove, "other", false},              // another web view's listener
      {remove_other_event, "main", false},   // registered for another event
      {remove, "main", true},
      {remove, "main", false},               // already removed
      {R"({"event":"app:resumed","id":999})", "main", false},
      {R"({"event":"app:resumed","id":-1})", "main", false},
      {R"({"event":"app:resumed"})", "main", false},
      {R"({"event":""})", "main", false},
      {R"({"event":"a b"})", "main", false},
      {R"({"event":7})", "main", false},
  };
  for (auto const& s : steps) {
    SCOPED_TRACE(s.args + " in " + s.webview);
    // The steps do not name their command. Rows with an "id" field, and the row with only the
    // event, go to remove_listener; the rest go to register_listener, which refuses an empty
    // event, one containing a space, and a non-string event.
    std::string cmd = s.args.find("\"id\"") != std::string::npos || s.args == R"({"event":"app:resumed"})"
                          ? "plugin:app|remove_listener"
                          : "plugin:app|register_listener";
    auto reply = call(cmd, s.args, kApp, "main", s.webview);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->fulfilled, s.fulfilled) << reply->value_json;
  }
  // Of the two listeners registered, the second was never removed, so exactly one remains.
  EXPECT_EQ(bridge_->state().listeners.size(), 1u);
}

TEST_F(BridgeTest, ChannelsAnswerOnlyTheirOwnWebViewOnce) {
  auto& channels = bridge_->state().channels;
  // open stores the value under a new id tied to web view "main". A fetch from web view "second"
  // is refused as not found.
  auto id = channels.open("main", json{{"big", "data"}});
  std::string args = R"({"id":)" + std::to_string(id) + "}";
  std::string fetch(channel_fetch_key);

  auto other = call(fetch, args, kApp, "main", "second");
  EXPECT_FALSE(other->fulfilled);
  EXPECT_EQ(value(other), "channel " + std::to_string(id) + " not found");

  // Never access-checked: the owner fetches even from a window without grants.
  auto own = call(fetch, args, kApp, "not-main", "main");
  ASSERT_TRUE(own->fulfilled);
  EXPECT_EQ(value(own), (json{{"big", "data"}}));

  // A successful fetch removes the channel, so a second fetch of the same id fails. An unknown id
  // and an id given as a string fail too, and the store ends empty.
  EXPECT_FALSE(call(fetch, args)->fulfilled);  // fetched once only
  EXPECT_FALSE(call(fetch, R"({"id":12345})")->fulfilled);
  EXPECT_FALSE(call(fetch, R"({"id":"1"})")->fulfilled);
  EXPECT_EQ(channels.size(), 0u);
}

// group_names lists groups in the order they were added, with the channel group last. Built
// without the application, tray is absent and window has no commands, while app and the channel
// group are filled. Adding an existing name fails with a PluginInitialization error.
TEST(CommandRegistry, BuiltinGroupsInOrderChannelLast) {
  CommandRegistry registry;
  ASSERT_TRUE(shell::groups::register_builtin_groups(registry));
  EXPECT_EQ(registry.group_names(), (std::vector<std::string>{"path", "event", "window", "webview", "app",
                                                              "resources", "image", "menu", "__SHELL_CHANNEL__"}));
  EXPECT_EQ(registry.find("tray"), nullptr);
  EXPECT_EQ(registry.find("window")->size(), 0u);  // without the application
  EXPECT_GT(registry.find("app")->size(), 0u);     // the groups that need none are filled either way
  EXPECT_GT(registry.find(channel_group_name)->size(), 0u);
  auto twice = registry.add_group("app");  // a name registered twice is refused
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().describe(), R"(PluginInitialization("app", "registered twice"))");
}

}  // namespace
}  // namespace shell::bridge
