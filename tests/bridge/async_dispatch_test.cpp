#include <gtest/gtest.h>

#include "shell/bridge/bridge.hpp"
#include "shell/groups/list.hpp"

namespace shell::bridge {
namespace {

using nlohmann::json;

// Handlers that answer later: the answer comes when the completion is
// called, once, and the synchronous entry does not wait for it.
TEST(AsyncDispatch, AnswersWhenCompleted) {
  CommandRegistry registry;
  ASSERT_TRUE(shell::groups::register_builtin_groups(registry));
  std::vector<Completion> parked;
  registry.find("image")->add_async("later", [&parked](CallContext& call, Completion done) {
    EXPECT_EQ(call.webview_label, "main");
    parked.push_back(std::move(done));
  });
  registry.find("image")->add_async("now", [](CallContext&, Completion done) { done(json(5)); });
  registry.find("image")->add_async("text", [](CallContext&, Completion done) {
    done.with_json_text("[1,2]");
    done(json(3));
  });
  auto key = RunKey::draw();
  std::string key_text(key->text());
  auto allow = [](std::string_view, PageOrigin const&, std::string_view, std::string_view)
      -> Result<AccessGranted> { return AccessGranted{}; };
  Bridge bridge(*Url::parse("https://orv.example.test/"), std::move(*key), allow, std::move(registry), AppState{});
  auto message = [&](char const* cmd) {
    return InvokeMessage{key_text, cmd, "{}", "https://orv.example.test/page"};
  };

  std::vector<std::optional<Reply>> answers;
  bridge.handle(message("plugin:image|later"), "main", "main",
                [&answers](std::optional<Reply> r) { answers.push_back(std::move(r)); });
  EXPECT_TRUE(answers.empty());
  ASSERT_EQ(parked.size(), 1u);
  parked[0](fail(ErrorKind::image, "broken"));
  parked[0](json(1));  // a second answer is dropped
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0]->fulfilled);
  EXPECT_EQ(answers[0]->value_json, "\"broken\"");

  auto now = bridge.handle(message("plugin:image|now"), "main", "main");
  ASSERT_TRUE(now);
  EXPECT_EQ(now->value_json, "5");
  auto text = bridge.handle(message("plugin:image|text"), "main", "main");
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->fulfilled);
  EXPECT_EQ(text->value_json, "[1,2]");

  // The synchronous entry has no answer for a command that answers later,
  // and its late answer goes nowhere.
  EXPECT_FALSE(bridge.handle(message("plugin:image|later"), "main", "main"));
  ASSERT_EQ(parked.size(), 2u);
  parked[1](json(2));

  // Replacing a name keeps one handler of it.
  CommandGroup group("g");
  group.add_async("x", [](CallContext&, Completion) {});
  group.add("x", [](CallContext&) -> Result<json> { return json(1); });
  EXPECT_EQ(group.size(), 1u);
  EXPECT_EQ(group.find_async("x"), nullptr);
}

}  // namespace
}  // namespace shell::bridge
