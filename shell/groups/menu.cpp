#include "shell/groups/menu.hpp"

#include <array>
#include <limits>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "shell/bridge/app_state.hpp"
#include "shell/groups/menu_accelerator.hpp"
#include "shell/bridge/args.hpp"

namespace shell::groups {
namespace {

using nlohmann::json;
using bridge::CallContext;

constexpr std::size_t max_entry_depth = 16;  // nesting of {kind, options} entries made in one call
constexpr std::uint32_t max_icon_side = 256;

constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kind_names{{
    {MenuKind::menu, "Menu"}, {MenuKind::submenu, "Submenu"}, {MenuKind::normal, "MenuItem"},
    {MenuKind::check, "Check"}, {MenuKind::icon, "Icon"}, {MenuKind::predefined, "Predefined"},
}};

constexpr std::array<std::pair<PredefinedItem, std::string_view>, 14> predefined_names{{
    {PredefinedItem::separator, "Separator"}, {PredefinedItem::copy, "Copy"}, {PredefinedItem::cut, "Cut"},
    {PredefinedItem::paste, "Paste"}, {PredefinedItem::select_all, "SelectAll"}, {PredefinedItem::undo, "Undo"},
    {PredefinedItem::redo, "Redo"}, {PredefinedItem::minimize, "Minimize"}, {PredefinedItem::maximize, "Maximize"},
    {PredefinedItem::fullscreen, "Fullscreen"}, {PredefinedItem::hide, "Hide"},
    {PredefinedItem::close_window, "CloseWindow"}, {PredefinedItem::quit, "Quit"}, {PredefinedItem::about, "About"},
}};

// In a table of pairs, the other half of the first pair whose half `half`
// is `wanted`.
template <std::size_t half, class Pair, std::size_t n, class Wanted>
auto other_half(std::array<Pair, n> const& table, Wanted const& wanted)
    -> std::optional<std::tuple_element_t<1 - half, Pair>> {
  for (Pair const& entry : table) {
    if (std::get<half>(entry) == wanted) return std::get<1 - half>(entry);
  }
  return std::nullopt;
}

std::unexpected<Error> menu_error(std::string message) { return fail(ErrorKind::menu, std::move(message)); }

json const* member(json const& object, std::string_view field) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(field);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

Result<std::optional<bool>> optional_bool(json const& object, std::string_view command, std::string_view field) {
  json const* value = member(object, field);
  if (value == nullptr) return std::optional<bool>{};
  if (!value->is_boolean()) return bridge::invalid_arg(command, field, "a boolean");
  return std::optional<bool>{value->get<bool>()};
}

Result<bool> required_bool(json const& object, std::string_view command, std::string_view field) {
  auto value = optional_bool(object, command, field);
  if (!value) return std::unexpected(value.error());
  if (!*value) return bridge::invalid_arg(command, field, "a boolean");
  return **value;
}

Result<std::optional<std::string>> optional_text(json const& object, std::string_view command,
                                                 std::string_view field) {
  json const* value = member(object, field);
  if (value == nullptr) return std::optional<std::string>{};
  if (!value->is_string()) return bridge::invalid_arg(command, field, "a string");
  return std::optional<std::string>{value->get<std::string>()};
}

Result<AboutInfo> about_arg(json const& value, std::string_view command) {
  AboutInfo about;
  if (value.is_null()) return about;
  if (!value.is_object()) return bridge::invalid_arg(command, "item.About", "an object or null");
  std::array<std::pair<std::string_view, std::optional<std::string>*>, 9> texts{{
      {"name", &about.name}, {"version", &about.version}, {"shortVersion", &about.short_version},
      {"comments", &about.comments}, {"copyright", &about.copyright}, {"license", &about.license},
      {"website", &about.website}, {"websiteLabel", &about.website_label}, {"credits", &about.credits},
  }};
  for (auto [field, slot] : texts) {
    auto text = optional_text(value, command, field);
    if (!text) return std::unexpected(text.error());
    *slot = std::move(*text);
  }
  if (json const* authors = member(value, "authors")) {
    if (!authors->is_array()) return bridge::invalid_arg(command, "authors", "a list of strings");
    for (json const& a : *authors) {
      if (!a.is_string()) return bridge::invalid_arg(command, "authors", "a list of strings");
      about.authors.push_back(a.get<std::string>());
    }
  }
  return about;
}

Result<std::optional<MenuIcon>> icon_arg(json const& object, std::string_view command, std::string_view field,
                                         CallContext& call, MenuPlatform& platform) {
  json const* value = member(object, field);
  if (value == nullptr) return std::optional<MenuIcon>{};
  MenuIcon icon;
  if (value->is_number_unsigned()) {
    auto rid = value->get<std::uint64_t>();
    auto from_image = platform.image_icon(call.webview_label, rid);
    if (!from_image) return std::unexpected(from_image.error());
    from_image->image = rid;
    return std::optional<MenuIcon>{std::move(*from_image)};
  }
  char const* expected = "an image rid or {rgba, width, height}";
  if (!value->is_object()) return bridge::invalid_arg(command, field, expected);
  json const* width = member(*value, "width");
  json const* height = member(*value, "height");
  json const* rgba = member(*value, "rgba");
  if (width == nullptr || height == nullptr || rgba == nullptr || !width->is_number_unsigned() ||
      !height->is_number_unsigned() || !rgba->is_array()) {
    return bridge::invalid_arg(command, field, expected);
  }
  auto w = width->get<std::uint64_t>();
  auto h = height->get<std::uint64_t>();
  if (w == 0 || h == 0 || w > max_icon_side || h > max_icon_side) {
    return bridge::invalid_arg(command, field, "an icon of 1 to 256 pixels a side");
  }
  if (rgba->size() != w * h * 4) return bridge::invalid_arg(command, field, "width x height x 4 bytes of rgba");
  icon.rgba.reserve(rgba->size());
  for (json const& b : *rgba) {
    if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return bridge::invalid_arg(command, field, "bytes 0-255");
    icon.rgba.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
  }
  icon.width = static_cast<std::uint32_t>(w);
  icon.height = static_cast<std::uint32_t>(h);
  return std::optional<MenuIcon>{std::move(icon)};
}

// What one call made, so that a failure part-way leaves nothing behind.
struct Made {
  CallContext& call;
  std::vector<std::uint64_t> rids;
  bool kept = false;
  explicit Made(CallContext& c) : call(c) {}
  Made(Made const&) = delete;
  Made& operator=(Made const&) = delete;
  ~Made() {
    if (kept) return;
    for (auto rid : rids) (void)call.app.resources.close(call.webview_label, rid);
  }
};

std::shared_ptr<MenuNode> register_node(Made& made, std::shared_ptr<MenuNode> node) {
  node->owner = std::string(made.call.webview_label);
  node->rid = made.call.app.resources.add(node->owner, node);
  made.rids.push_back(node->rid);
  if (node->id.empty()) node->id = std::to_string(node->rid);
  return node;
}

Result<std::shared_ptr<MenuNode>> make_node(Made& made, MenuPlatform& platform, json const& kind_value,
                                            json const& options, std::string_view command, std::size_t depth);

Result<std::shared_ptr<MenuNode>> existing_node(CallContext& call, std::uint64_t rid,
                                                std::optional<std::string_view> kind) {
  auto node = call.app.resources.get<MenuNode>(call.webview_label, rid);
  if (!node) return std::unexpected(node.error());
  if (kind) {
    auto wanted = menu_kind_from_name(*kind);
    if (!wanted) return menu_error("unknown menu kind \"" + std::string(*kind) + "\"");
    if (*wanted != (*node)->node_kind) {
      return menu_error("resource " + std::to_string(rid) + " is a " + std::string(menu_kind_name((*node)->node_kind)) +
                        ", not a " + std::string(*kind));
    }
  }
  return node;
}

Result<std::shared_ptr<MenuNode>> entry_node(Made& made, MenuPlatform& platform, json const& entry,
                                             std::string_view command, std::size_t depth) {
  if (entry.is_number_unsigned()) return existing_node(made.call, entry.get<std::uint64_t>(), std::nullopt);
  if (entry.is_array() && entry.size() == 2 && entry[0].is_number_unsigned() && entry[1].is_string()) {
    return existing_node(made.call, entry[0].get<std::uint64_t>(), entry[1].get<std::string_view>());
  }
  if (entry.is_object() && entry.contains("kind")) {
    static json const none = json::object();
    json const* options = member(entry, "options");
    return make_node(made, platform, entry["kind"], options != nullptr ? *options : none, command, depth + 1);
  }
  return bridge::invalid_arg(command, "items", "rids, [rid, kind] pairs or {kind, options}");
}

Result<std::vector<std::shared_ptr<MenuNode>>> entry_nodes(Made& made, MenuPlatform& platform, json const& items,
                                                           std::string_view command, std::size_t depth) {
  std::vector<std::shared_ptr<MenuNode>> out;
  bool single = !items.is_array() || (items.size() == 2 && items[0].is_number_unsigned() && items[1].is_string());
  if (single) {
    auto node = entry_node(made, platform, items, command, depth);
    if (!node) return std::unexpected(node.error());
    out.push_back(std::move(*node));
    return out;
  }
  for (json const& entry : items) {
    auto node = entry_node(made, platform, entry, command, depth);
    if (!node) return std::unexpected(node.error());
    out.push_back(std::move(*node));
  }
  return out;
}

Result<std::shared_ptr<MenuNode>> make_node(Made& made, MenuPlatform& platform, json const& kind_value,
                                            json const& options, std::string_view command, std::size_t depth) {
  if (depth > max_entry_depth) return menu_error("menu entries nested too deeply");
  if (!kind_value.is_string()) return bridge::invalid_arg(command, "kind", "a menu kind name");
  auto kind = menu_kind_from_name(kind_value.get<std::string_view>());
  if (!kind) return bridge::invalid_arg(command, "kind", "Menu, Submenu, MenuItem, Check, Icon or Predefined");
  if (!options.is_object()) return bridge::invalid_arg(command, "options", "an object");

  auto node = std::make_shared<MenuNode>();
  node->node_kind = *kind;
  auto id = optional_text(options, command, "id");
  if (!id) return std::unexpected(id.error());
  if (*id) {
    if ((*id)->empty()) return bridge::invalid_arg(command, "id", "a non-empty string");
    node->id = std::move(**id);
  }
  auto text = optional_text(options, command, "text");
  if (!text) return std::unexpected(text.error());
  bool needs_text = *kind == MenuKind::submenu || *kind == MenuKind::normal || *kind == MenuKind::check ||
                    *kind == MenuKind::icon;
  if (needs_text && !*text) return bridge::invalid_arg(command, "text", "a string");
  if (*text) node->text = std::move(**text);
  auto enabled = optional_bool(options, command, "enabled");
  if (!enabled) return std::unexpected(enabled.error());
  node->enabled = enabled->value_or(true);

  if (*kind == MenuKind::check) {
    auto checked = optional_bool(options, command, "checked");
    if (!checked) return std::unexpected(checked.error());
    node->checked = checked->value_or(false);
  }
  if (*kind == MenuKind::normal || *kind == MenuKind::check || *kind == MenuKind::icon) {
    auto accelerator = optional_text(options, command, "accelerator");
    if (!accelerator) return std::unexpected(accelerator.error());
    if (*accelerator) {
      auto gtk = gtk_accelerator(**accelerator);
      if (!gtk) return std::unexpected(gtk.error());
      node->accelerator = std::move(**accelerator);
      node->gtk_accelerator = std::move(*gtk);
    }
  }
  if (*kind == MenuKind::icon) {
    auto icon = icon_arg(options, command, "icon", made.call, platform);
    if (!icon) return std::unexpected(icon.error());
    node->icon = std::move(*icon);
  }
  if (*kind == MenuKind::predefined) {
    json const* item = member(options, "item");
    if (item == nullptr) return bridge::invalid_arg(command, "item", "a predefined item name");
    if (item->is_string()) {
      auto which = predefined_from_name(item->get<std::string_view>());
      if (!which || *which == PredefinedItem::about) {
        if (which) {
          node->predefined = PredefinedItem::about;
          node->about = AboutInfo{};
        } else {
          return bridge::invalid_arg(command, "item", "a predefined item name");
        }
      } else {
        node->predefined = *which;
      }
    } else if (item->is_object() && item->size() == 1 && item->contains("About")) {
      auto about = about_arg((*item)["About"], command);
      if (!about) return std::unexpected(about.error());
      node->predefined = PredefinedItem::about;
      node->about = std::move(*about);
    } else {
      return bridge::invalid_arg(command, "item", "a predefined item name or {\"About\": {...}}");
    }
    if (!*text) {
      std::string_view name = node->about && node->about->name ? std::string_view(*node->about->name) : "";
      node->text = predefined_default_text(*node->predefined, name);
    }
    if (*node->predefined == PredefinedItem::separator) node->text.clear();
  }
  if (node->is_container()) {
    if (json const* items = member(options, "items")) {
      auto children = entry_nodes(made, platform, *items, command, depth);
      if (!children) return std::unexpected(children.error());
      if (auto inserted = insert_children(*node, std::move(*children), 0); !inserted) {
        return std::unexpected(inserted.error());
      }
    }
  }
  return register_node(made, std::move(node));
}

Result<std::shared_ptr<MenuNode>> target(CallContext& call, std::string_view command) {
  auto rid = bridge::id_field(call.args, command, "rid");
  if (!rid) return std::unexpected(rid.error());
  auto kind = bridge::optional_string_field(call.args, command, "kind");
  if (!kind) return std::unexpected(kind.error());
  std::optional<std::string_view> k;
  if (*kind) k = **kind;
  return existing_node(call, *rid, k);
}

Result<std::shared_ptr<MenuNode>> target_container(CallContext& call, std::string_view command) {
  auto node = target(call, command);
  if (node && !(*node)->is_container()) {
    return menu_error("resource " + std::to_string((*node)->rid) + " is a " +
                      std::string(menu_kind_name((*node)->node_kind)) + ", not a menu or submenu");
  }
  return node;
}

std::unexpected<Error> not_for_kind(MenuNode const& node, std::string_view what) {
  return menu_error("a " + std::string(menu_kind_name(node.node_kind)) + " has no " + std::string(what));
}

json pair(MenuNode const& node) { return json::array({node.rid, menu_kind_name(node.node_kind)}); }

using Handler = std::function<Result<json>(CallContext&)>;

}  // namespace

std::string_view menu_kind_name(MenuKind kind) { return other_half<0>(kind_names, kind).value_or("MenuItem"); }

std::optional<MenuKind> menu_kind_from_name(std::string_view name) { return other_half<1>(kind_names, name); }

std::string_view predefined_name(PredefinedItem item) {
  return other_half<0>(predefined_names, item).value_or("Separator");
}

std::optional<PredefinedItem> predefined_from_name(std::string_view name) {
  return other_half<1>(predefined_names, name);
}

std::string predefined_default_text(PredefinedItem item, std::string_view app_name) {
  auto with_name = [app_name](std::string base) {
    if (!app_name.empty()) base += " " + std::string(app_name);
    return base;
  };
  switch (item) {
    case PredefinedItem::separator: return "";
    case PredefinedItem::copy: return "Copy";
    case PredefinedItem::cut: return "Cut";
    case PredefinedItem::paste: return "Paste";
    case PredefinedItem::select_all: return "Select All";
    case PredefinedItem::undo: return "Undo";
    case PredefinedItem::redo: return "Redo";
    case PredefinedItem::minimize: return "Minimize";
    case PredefinedItem::maximize: return "Maximize";
    case PredefinedItem::fullscreen: return "Toggle Full Screen";
    case PredefinedItem::hide: return with_name("Hide");
    case PredefinedItem::close_window: return "Close Window";
    case PredefinedItem::quit: return with_name("Quit");
    case PredefinedItem::about: return with_name("About");
  }
  return "";
}

json about_json(AboutInfo const& a) {
  auto opt = [](std::optional<std::string> const& v) { return v ? json(*v) : json(nullptr); };
  return json{{"name", opt(a.name)},         {"version", opt(a.version)},   {"shortVersion", opt(a.short_version)},
              {"authors", a.authors},        {"comments", opt(a.comments)}, {"copyright", opt(a.copyright)},
              {"license", opt(a.license)},   {"website", opt(a.website)},   {"websiteLabel", opt(a.website_label)},
              {"credits", opt(a.credits)}};
}

// The walks keep their own stack and skip what they have seen: a page can
// nest menus deeply and share items between them, and neither may cost the
// shell its stack or time without bound.
namespace {

// Whether `node` lies in the tree from `root`; nullopt when the tree holds
// more than `limit` distinct entries, which settles nothing.
std::optional<bool> reaches(MenuNode const& root, MenuNode const& node, std::size_t limit) {
  std::vector<MenuNode const*> stack{&root};
  std::unordered_set<MenuNode const*> seen;
  while (!stack.empty()) {
    MenuNode const* at = stack.back();
    stack.pop_back();
    if (at == &node) return true;
    if (!seen.insert(at).second) continue;
    if (seen.size() > limit) return std::nullopt;
    for (auto const& child : at->children) stack.push_back(child.get());
  }
  return false;
}

}  // namespace

bool MenuNode::holds(MenuNode const& node) const {
  return reaches(*this, node, std::numeric_limits<std::size_t>::max()).value_or(true);
}

std::shared_ptr<MenuNode> MenuNode::find_id(std::string_view wanted) const {
  // Depth first, in order: children are pushed last to first.
  std::vector<std::shared_ptr<MenuNode> const*> stack;
  std::unordered_set<MenuNode const*> seen{this};
  for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&*it);
  while (!stack.empty()) {
    std::shared_ptr<MenuNode> const& at = *stack.back();
    stack.pop_back();
    if (at->id == wanted) return at;
    if (!seen.insert(at.get()).second) continue;
    for (auto it = at->children.rbegin(); it != at->children.rend(); ++it) stack.push_back(&*it);
  }
  return nullptr;
}

Result<void> insert_children(MenuNode& container, std::vector<std::shared_ptr<MenuNode>> items, std::size_t position) {
  if (!container.is_container()) return menu_error("a " + std::string(menu_kind_name(container.node_kind)) + " holds no items");
  if (position > container.children.size()) {
    return menu_error("position " + std::to_string(position) + " is past the end of menu " +
                      std::to_string(container.rid) + " (" + std::to_string(container.children.size()) + " items)");
  }
  for (auto const& item : items) {
    if (item->node_kind == MenuKind::menu) {
      return menu_error("menu " + std::to_string(item->rid) + " cannot be an item; use a Submenu");
    }
    auto cycle = reaches(*item, container, max_entries_below);
    if (!cycle) {
      return menu_error("item " + std::to_string(item->rid) + " holds more than " +
                        std::to_string(max_entries_below) + " entries");
    }
    if (*cycle) {
      return menu_error("item " + std::to_string(item->rid) + " holds menu " + std::to_string(container.rid));
    }
  }
  container.children.insert(container.children.begin() + static_cast<std::ptrdiff_t>(position),
                            std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  return {};
}

json menu_record(MenuNode const& node) {
  json record = {{"rid", node.rid}, {"id", node.id}, {"kind", menu_kind_name(node.node_kind)},
                 {"text", node.text}, {"enabled", node.enabled}};
  if (node.node_kind == MenuKind::check) record["checked"] = node.checked;
  if (node.accelerator) record["accelerator"] = *node.accelerator;
  if (node.node_kind == MenuKind::icon) {
    record["icon"] = node.icon ? json{{"width", node.icon->width}, {"height", node.icon->height}} : json(nullptr);
  }
  if (node.predefined) record["item"] = predefined_name(*node.predefined);
  if (node.about) record["about"] = about_json(*node.about);
  return record;
}

AboutInfo default_about(DefaultMenuInfo const& info) {
  AboutInfo about;
  about.name = info.name;
  about.version = info.version;
  if (info.publisher) about.authors.push_back(*info.publisher);
  about.copyright = info.copyright;
  return about;
}

void add_menu_commands(bridge::CommandGroup& group, std::shared_ptr<MenuPlatform> platform, DefaultMenuInfo info) {
  std::shared_ptr<MenuPlatform> const& p = platform;

  group.add("new", [p](CallContext& call) -> Result<json> {
    Made made(call);
    static json const none = json::object();
    json const* options = member(call.args, "options");
    auto kind = call.args.find("kind");
    if (kind == call.args.end()) return bridge::invalid_arg("new", "kind", "a menu kind name");
    auto node = make_node(made, *p, *kind, options != nullptr ? *options : none, "new", 0);
    if (!node) return std::unexpected(node.error());
    made.kept = true;
    return json::array({(*node)->rid, (*node)->id});
  });

  auto add_items = [p](std::string_view command, bool with_position, bool at_front) -> Handler {
    return [p, command, with_position, at_front](CallContext& call) -> Result<json> {
      auto menu = target_container(call, command);
      if (!menu) return std::unexpected(menu.error());
      std::size_t position = at_front ? 0 : (*menu)->children.size();
      if (with_position) {
        auto at = bridge::id_field(call.args, command, "position");
        if (!at) return std::unexpected(at.error());
        position = static_cast<std::size_t>(*at);
      }
      json const* items = member(call.args, "items");
      if (items == nullptr) return bridge::invalid_arg(command, "items", "menu entries");
      Made made(call);
      auto nodes = entry_nodes(made, *p, *items, command, 0);
      if (!nodes) return std::unexpected(nodes.error());
      if (auto inserted = insert_children(**menu, std::move(*nodes), position); !inserted) {
        return std::unexpected(inserted.error());
      }
      made.kept = true;
      p->changed(**menu);
      return json(nullptr);
    };
  };
  group.add("append", add_items("append", false, false));
  group.add("prepend", add_items("prepend", false, true));
  group.add("insert", add_items("insert", true, false));

  group.add("remove", [p](CallContext& call) -> Result<json> {
    auto menu = target_container(call, "remove");
    if (!menu) return std::unexpected(menu.error());
    json const* item = member(call.args, "item");
    if (item == nullptr) return bridge::invalid_arg("remove", "item", "an rid or [rid, kind] pair");
    std::optional<std::uint64_t> rid;
    if (item->is_number_unsigned()) rid = item->get<std::uint64_t>();
    if (item->is_array() && !item->empty() && (*item)[0].is_number_unsigned()) rid = (*item)[0].get<std::uint64_t>();
    if (!rid) return bridge::invalid_arg("remove", "item", "an rid or [rid, kind] pair");
    auto& children = (*menu)->children;
    for (auto it = children.begin(); it != children.end(); ++it) {
      if ((*it)->rid == *rid) {
        children.erase(it);
        p->changed(**menu);
        return json(nullptr);
      }
    }
    return menu_error("item " + std::to_string(*rid) + " is not in menu " + std::to_string((*menu)->rid));
  });
  group.add("remove_at", [p](CallContext& call) -> Result<json> {
    auto menu = target_container(call, "remove_at");
    if (!menu) return std::unexpected(menu.error());
    auto position = bridge::id_field(call.args, "remove_at", "position");
    if (!position) return std::unexpected(position.error());
    auto& children = (*menu)->children;
    if (*position >= children.size()) return json(nullptr);
    auto removed = children[static_cast<std::size_t>(*position)];
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(*position));
    p->changed(**menu);
    return pair(*removed);
  });
  group.add("items", [](CallContext& call) -> Result<json> {
    auto menu = target_container(call, "items");
    if (!menu) return std::unexpected(menu.error());
    json list = json::array();
    for (auto const& child : (*menu)->children) list.push_back(menu_record(*child));
    return list;
  });
  group.add("get", [](CallContext& call) -> Result<json> {
    auto menu = target_container(call, "get");
    if (!menu) return std::unexpected(menu.error());
    auto id = bridge::string_field(call.args, "get", "id");
    if (!id) return std::unexpected(id.error());
    auto found = (*menu)->find_id(*id);
    return found ? menu_record(*found) : json(nullptr);
  });

  group.add("text", [](CallContext& call) -> Result<json> {
    auto node = target(call, "text");
    if (!node) return std::unexpected(node.error());
    if ((*node)->node_kind == MenuKind::menu) return not_for_kind(**node, "text");
    return (*node)->text;
  });
  group.add("set_text", [p](CallContext& call) -> Result<json> {
    auto node = target(call, "set_text");
    if (!node) return std::unexpected(node.error());
    auto text = bridge::string_field(call.args, "set_text", "text");
    if (!text) return std::unexpected(text.error());
    if ((*node)->node_kind == MenuKind::menu) return not_for_kind(**node, "text");
    (*node)->text = std::move(*text);
    p->changed(**node);
    return json(nullptr);
  });
  group.add("is_enabled", [](CallContext& call) -> Result<json> {
    auto node = target(call, "is_enabled");
    if (!node) return std::unexpected(node.error());
    if ((*node)->node_kind == MenuKind::menu) return not_for_kind(**node, "enabled state");
    return (*node)->enabled;
  });
  group.add("set_enabled", [p](CallContext& call) -> Result<json> {
    auto node = target(call, "set_enabled");
    if (!node) return std::unexpected(node.error());
    auto enabled = required_bool(call.args, "set_enabled", "enabled");
    if (!enabled) return std::unexpected(enabled.error());
    if ((*node)->node_kind == MenuKind::menu) return not_for_kind(**node, "enabled state");
    (*node)->enabled = *enabled;
    p->changed(**node);
    return json(nullptr);
  });
  group.add("is_checked", [](CallContext& call) -> Result<json> {
    auto node = target(call, "is_checked");
    if (!node) return std::unexpected(node.error());
    if ((*node)->node_kind != MenuKind::check) return not_for_kind(**node, "checked state");
    return (*node)->checked;
  });
  group.add("set_checked", [p](CallContext& call) -> Result<json> {
    auto node = target(call, "set_checked");
    if (!node) return std::unexpected(node.error());
    auto checked = required_bool(call.args, "set_checked", "checked");
    if (!checked) return std::unexpected(checked.error());
    if ((*node)->node_kind != MenuKind::check) return not_for_kind(**node, "checked state");
    (*node)->checked = *checked;
    p->changed(**node);
    return json(nullptr);
  });
  group.add("set_accelerator", [p](CallContext& call) -> Result<json> {
    auto node = target(call, "set_accelerator");
    if (!node) return std::unexpected(node.error());
    auto k = (*node)->node_kind;
    if (k != MenuKind::normal && k != MenuKind::check && k != MenuKind::icon) {
      return not_for_kind(**node, "accelerator");
    }
    auto it = call.args.find("accelerator");
    if (it == call.args.end() || (!it->is_null() && !it->is_string())) {
      return bridge::invalid_arg("set_accelerator", "accelerator", "a string or null");
    }
    if (it->is_null()) {
      (*node)->accelerator.reset();
      (*node)->gtk_accelerator.reset();
    } else {
      auto gtk = gtk_accelerator(it->get<std::string_view>());
      if (!gtk) return std::unexpected(gtk.error());
      (*node)->accelerator = it->get<std::string>();
      (*node)->gtk_accelerator = std::move(*gtk);
    }
    p->changed(**node);
    return json(nullptr);
  });
  group.add("set_icon", [p](CallContext& call) -> Result<json> {
    auto node = target(call, "set_icon");
    if (!node) return std::unexpected(node.error());
    if ((*node)->node_kind != MenuKind::icon) return not_for_kind(**node, "icon");
    if (!call.args.contains("icon")) return bridge::invalid_arg("set_icon", "icon", "an image rid, {rgba, width, height} or null");
    auto icon = icon_arg(call.args, "set_icon", "icon", call, *p);
    if (!icon) return std::unexpected(icon.error());
    (*node)->icon = std::move(*icon);
    p->changed(**node);
    return json(nullptr);
  });

  group.add("popup", [p](CallContext& call) -> Result<json> {
    auto menu = target_container(call, "popup");
    if (!menu) return std::unexpected(menu.error());
    auto window = bridge::optional_string_field(call.args, "popup", "window");
    if (!window) return std::unexpected(window.error());
    std::optional<Point> at;
    if (json const* value = member(call.args, "at")) {
      if (!value->is_object()) return bridge::invalid_arg("popup", "at", "{x, y}");
      auto point = point_arg(*value, "popup");
      if (!point) return std::unexpected(point.error());
      at = *point;
    }
    auto shown = p->popup(*menu, window->value_or(std::string(call.window_label)), at);
    if (!shown) return std::unexpected(shown.error());
    return json(nullptr);
  });
  group.add("set_as_window_menu", [p](CallContext& call) -> Result<json> {
    auto menu = target_container(call, "set_as_window_menu");
    if (!menu) return std::unexpected(menu.error());
    auto window = bridge::optional_string_field(call.args, "set_as_window_menu", "window");
    if (!window) return std::unexpected(window.error());
    auto set = p->set_window_menu(*menu, window->value_or(std::string(call.window_label)));
    if (!set) return std::unexpected(set.error());
    return json(nullptr);
  });
  group.add("set_as_app_menu", [p](CallContext& call) -> Result<json> {
    auto menu = target_container(call, "set_as_app_menu");
    if (!menu) return std::unexpected(menu.error());
    auto set = p->set_app_menu(*menu);
    if (!set) return std::unexpected(set.error());
    return json(nullptr);
  });
  // Menus of another desktop: nothing to do here.
  group.add("set_as_windows_menu_for_nsapp", [](CallContext&) -> Result<json> { return json(nullptr); });
  group.add("set_as_help_menu_for_nsapp", [](CallContext&) -> Result<json> { return json(nullptr); });

  group.add("create_default", [p, info = std::move(info)](CallContext& call) -> Result<json> {
    using P = PredefinedItem;
    auto about = default_about(info);
    json predefined = json::array();
    auto item = [&](P which) -> json {
      json options = {{"item", predefined_name(which)}};
      if (which == P::about) options["item"] = json{{"About", about_json(about)}};
      return json{{"kind", "Predefined"}, {"options", options}};
    };
    auto submenu = [](std::string text, json items) -> json {
      return json{{"kind", "Submenu"}, {"options", {{"text", std::move(text)}, {"items", std::move(items)}}}};
    };
    json items = json::array({
        submenu("File", json::array({item(P::close_window), item(P::quit)})),
        submenu("Edit", json::array({item(P::undo), item(P::redo), item(P::separator), item(P::cut), item(P::copy),
                                     item(P::paste), item(P::separator), item(P::select_all)})),
        submenu("View", json::array({item(P::fullscreen)})),
        submenu("Window", json::array({item(P::minimize), item(P::maximize), item(P::separator),
                                       item(P::close_window)})),
        submenu("Help", json::array({item(P::about)})),
    });
    Made made(call);
    auto node = make_node(made, *p, "Menu", json{{"items", std::move(items)}}, "create_default", 0);
    if (!node) return std::unexpected(node.error());
    made.kept = true;
    return json::array({(*node)->rid, (*node)->id});
  });
}

}  // namespace shell::groups
