// The menu group's model, driven by a sequence of calls against a toolkit
// stand-in. Input: one call a line, "<command>[@<web view>] <arguments>";
// the web view is "main" unless named. Commands are the menu group's, plus
// "close" {rid} (the resources group's), "image" (the image group's "new")
// and "gone" (the web view's page went). Resource ids come from a counter
// shared by the whole process, so an input names the ones it made as text:
// "$<n>" anywhere in the arguments stands for the n-th id it got back.
//
// Properties, after every call: a refusal is an error value of a known
// kind and changes nothing (no node, no resource left behind, no item
// moved); no item ever holds itself, a Menu is never an item and only
// menus and submenus hold items; an item belongs to the web view of the
// menu holding it; an id in the table names the node it was given to until
// it is closed, and never comes back after; "items" lists a container's own
// children and "get" finds what a depth-first walk finds. When every page
// has gone, the table is empty and every node is freed.

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "fuzz_calls.hpp"
#include "fuzz_check.hpp"
#include "shell/bridge/app_state.hpp"
#include "shell/bridge/message.hpp"
#include "shell/groups/image.hpp"
#include "shell/groups/menu.hpp"

namespace {

using nlohmann::json;
using namespace shell::groups;
using shell::Result;

// The toolkit half: a window "main" and icons of a fixed size.
class StandInPlatform : public MenuPlatform {
 public:
  void changed(MenuNode const&) override {}
  Result<void> popup(std::shared_ptr<MenuNode>, std::string const& window, std::optional<Point>) override {
    return window == "main" ? Result<void>{} : shell::fail(shell::ErrorKind::window, "window " + window + " not found");
  }
  Result<void> set_window_menu(std::shared_ptr<MenuNode>, std::string const& window) override {
    return window == "main" ? Result<void>{} : shell::fail(shell::ErrorKind::window, "window " + window + " not found");
  }
  Result<void> set_app_menu(std::shared_ptr<MenuNode>) override { return {}; }
  std::optional<MenuIcon> scaled_icon(Image const&) override {
    return MenuIcon{std::nullopt, std::vector<std::uint8_t>(16 * 16 * 4, 0x7f), 16, 16};
  }
};

struct Known {
  std::weak_ptr<MenuNode> node;
  std::string owner;
  bool closed = false;  // gone from the table; must never come back
};

struct Run {
  shell::bridge::AppState state;
  shell::bridge::CommandGroup group{"menu"};
  std::vector<std::uint64_t> rids;  // every id handed back, for "$<n>"
  std::map<std::uint64_t, Known> nodes;
  std::set<std::string> webviews{"main"};

  Run() {
    add_menu_commands(group, std::make_shared<StandInPlatform>(),
                      DefaultMenuInfo{"Quelvane Orv", "0.1.0", "Marrowby", std::nullopt});
  }

  void substitute(json& value) const {
    if (value.is_string()) {
      std::string const& text = value.get_ref<std::string const&>();
      std::size_t n = 0;
      if (rids.empty() || text.size() < 2 || text[0] != '$') return;
      auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
      if (ec == std::errc() && end == text.data() + text.size()) value = rids[n % rids.size()];
    } else if (value.is_structured()) {
      for (auto& item : value) substitute(item);
    }
  }

  // Learns the nodes below a node it was handed.
  void learn(std::shared_ptr<MenuNode> const& root) {
    std::vector<std::shared_ptr<MenuNode>> stack{root};
    std::unordered_set<MenuNode const*> seen;
    while (!stack.empty()) {
      auto at = stack.back();
      stack.pop_back();
      if (!seen.insert(at.get()).second) continue;
      if (!nodes.contains(at->rid)) {
        nodes[at->rid] = Known{at, at->owner, false};
        rids.push_back(at->rid);
      }
      for (auto const& child : at->children) stack.push_back(child);
    }
  }

  std::shared_ptr<MenuNode> in_table(std::uint64_t rid, std::string const& owner) const {
    auto found = state.resources.get<MenuNode>(owner, rid);
    return found ? *found : nullptr;
  }

  // Everything a failed call must leave as it was.
  std::string fingerprint() const {
    std::string out = std::to_string(state.resources.size());
    for (auto const& [rid, known] : nodes) {
      auto node = known.node.lock();
      out += '|' + std::to_string(rid) + (node ? "+" : "-") + (in_table(rid, known.owner) ? "t" : "");
      if (!node) continue;
      json record = menu_record(*node);
      out += record.dump(-1, ' ', false, json::error_handler_t::replace);
      for (auto const& child : node->children) out += ',' + std::to_string(child->rid);
    }
    return out;
  }

  void check_invariants() {
    for (auto& [rid, known] : nodes) {
      auto node = known.node.lock();
      auto held = in_table(rid, known.owner);
      if (held) {
        ORV_FUZZ_CHECK(!known.closed);
        ORV_FUZZ_CHECK(held == node && held->rid == rid);
      } else {
        known.closed = true;
      }
      if (!node) continue;
      ORV_FUZZ_CHECK(node->owner == known.owner);
      ORV_FUZZ_CHECK(node->is_container() || node->children.empty());
      for (auto const& child : node->children) {
        ORV_FUZZ_CHECK(child->node_kind != MenuKind::menu);
        ORV_FUZZ_CHECK(child->owner == node->owner);
        ORV_FUZZ_CHECK(nodes.contains(child->rid));
      }
    }
    // No cycles: a walk in three colours over every live node.
    std::map<MenuNode const*, int> colour;  // 1 on the path, 2 done
    for (auto const& [rid, known] : nodes) {
      auto root = known.node.lock();
      if (!root || colour[root.get()] != 0) continue;
      std::vector<std::pair<MenuNode const*, std::size_t>> path{{root.get(), 0}};
      colour[root.get()] = 1;
      while (!path.empty()) {
        auto& [at, next] = path.back();
        if (next == at->children.size()) {
          colour[at] = 2;
          path.pop_back();
          continue;
        }
        MenuNode const* child = at->children[next++].get();
        int& c = colour[child];
        ORV_FUZZ_CHECK(c != 1);
        if (c == 0) {
          c = 1;
          path.emplace_back(child, 0);
        }
      }
    }
  }

  // The first node below `root` with the id, depth first, in order.
  static MenuNode const* reference_find(MenuNode const& root, std::string const& id) {
    std::unordered_set<MenuNode const*> searched;
    std::function<MenuNode const*(MenuNode const&)> walk = [&](MenuNode const& at) -> MenuNode const* {
      for (auto const& child : at.children) {
        if (child->id == id) return child.get();
        if (!searched.insert(child.get()).second) continue;
        if (auto const* found = walk(*child)) return found;
      }
      return nullptr;
    };
    return walk(root);
  }

  void check_answer(std::string_view command, std::string const& webview, json const& args, json const& answer) {
    if (command == "new" || command == "create_default") {
      ORV_FUZZ_CHECK(answer.is_array() && answer.size() == 2 && answer[0].is_number_unsigned() && answer[1].is_string());
      auto rid = answer[0].get<std::uint64_t>();
      auto node = in_table(rid, webview);
      ORV_FUZZ_CHECK(node != nullptr && node->owner == webview && node->id == answer[1].get<std::string>());
      ORV_FUZZ_CHECK(!node->id.empty());
      if (command == "create_default") ORV_FUZZ_CHECK(node->node_kind == MenuKind::menu);
      learn(node);
      return;
    }
    if (command != "items" && command != "get") return;
    auto menu = in_table(args["rid"].get<std::uint64_t>(), webview);
    ORV_FUZZ_CHECK(menu != nullptr && menu->is_container());
    if (command == "items") {
      ORV_FUZZ_CHECK(answer.is_array() && answer.size() == menu->children.size());
      for (std::size_t i = 0; i < answer.size(); ++i) {
        auto const& child = *menu->children[i];
        ORV_FUZZ_CHECK(answer[i]["rid"] == child.rid && answer[i]["id"] == child.id &&
                       answer[i]["kind"] == menu_kind_name(child.node_kind));
        ORV_FUZZ_CHECK(nodes.contains(child.rid));
      }
    } else {
      auto const* want = reference_find(*menu, args["id"].get<std::string>());
      ORV_FUZZ_CHECK(answer.is_null() == (want == nullptr));
      if (want != nullptr) ORV_FUZZ_CHECK(answer["rid"] == want->rid && answer["id"] == want->id);
    }
  }

  Result<json> dispatch(std::string_view command, std::string const& webview, json const& args) {
    if (command == "close") {
      if (!args.contains("rid") || !args["rid"].is_number_unsigned()) return shell::fail(shell::ErrorKind::invalid_args, "rid");
      ORV_TRY_STEP(state.resources.close(webview, args["rid"].get<std::uint64_t>()));
      return json(nullptr);
    }
    if (command == "image") {
      ORV_TRY(auto image, decode_new_image(shell::bridge::CallContext{"new", "main", webview, args, state}));
      std::uint64_t rid = state.resources.add(webview, std::move(image));
      rids.push_back(rid);
      return json(rid);
    }
    if (command == "gone") {
      state.page_gone(webview);
      return json(nullptr);
    }
    auto const* handler = group.find(command);
    if (handler == nullptr) return shell::fail(shell::ErrorKind::unknown, "no such command");
    shell::bridge::CallContext context{command, "main", webview, args, state};
    return (*handler)(context);
  }

  void call(std::string_view command, std::string const& webview, json args) {
    substitute(args);
    webviews.insert(webview);
    std::string before = fingerprint();
    auto got = dispatch(command, webview, args);
    if (got) {
      check_answer(command, webview, args, *got);
      // Items made on the spot inside other calls.
      std::vector<std::shared_ptr<MenuNode>> alive;
      for (auto const& [rid, known] : nodes) {
        if (auto node = known.node.lock()) alive.push_back(std::move(node));
      }
      for (auto const& node : alive) learn(node);
    } else {
      using shell::ErrorKind;
      static std::set<ErrorKind> const kinds{ErrorKind::invalid_args, ErrorKind::menu,   ErrorKind::resource,
                                             ErrorKind::accelerator,  ErrorKind::window, ErrorKind::image,
                                             ErrorKind::unknown};
      ORV_FUZZ_CHECK(kinds.contains(got.error().kind));
      ORV_FUZZ_CHECK(!got.error().message.empty());
      ORV_FUZZ_CHECK(fingerprint() == before);
    }
    check_invariants();
  }

  void finish() {
    for (auto const& webview : webviews) state.page_gone(webview);
    ORV_FUZZ_CHECK(state.resources.size() == 0);
    for (auto const& [rid, known] : nodes) ORV_FUZZ_CHECK(known.node.expired());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view rest = orv::fuzz::as_text(data, size);
  Run run;
  orv::fuzz::for_each_call(rest, 48, [&](std::string_view command, std::string const& webview, json args) {
    run.call(command, webview, std::move(args));
  });
  run.finish();
  return 0;
}
