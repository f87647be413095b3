/*
 * Builds and edits menu trees for pages. Each node is a resource of the calling web view and is
 * made from JSON entries: {kind, options} objects, bare rids or [rid, kind] pairs, nested up to a
 * depth limit. A Made guard records every rid that one call registers and closes them all unless
 * the call succeeds, so a failure part-way leaves nothing behind. Insertion refuses top-level
 * menus as items and any cycle, using bounded explicit-stack walks. Each command is a plain
 * function over the shared Menus and the call, registered from one table, and every edit is
 * reported to the platform through changed.
 */
#include "shell/groups/menu.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "shell/bridge/app_state.hpp"
#include "shell/bridge/args.hpp"
#include "shell/groups/image.hpp"
#include "shell/groups/menu_accelerator.hpp"

namespace shell::groups {
namespace {

using nlohmann::json;
using bridge::CallContext;

// make_node starts at 0 for a command's own node, and each nested {kind, options} adds one.
// Entries 16 levels below are still made and the 17th is refused. Rids and [rid, kind] pairs add
// no depth.
constexpr std::size_t max_entry_depth = 16;  // nesting of {kind, options} entries made in one call
// Checked only for icons given as raw {rgba, width, height}, so a raw icon carries at most 256 *
// 256 * 4 = 262144 bytes. An image rid is scaled by the platform instead.
constexpr std::uint32_t max_icon_side = 256;

// Kind names as pages send and receive them. Both lookup directions scan this one table, and the
// first matching pair wins.
constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kind_names{{
    {MenuKind::menu, "Menu"}, {MenuKind::submenu, "Submenu"}, {MenuKind::normal, "MenuItem"},
    {MenuKind::check, "Check"}, {MenuKind::icon, "Icon"}, {MenuKind::predefined, "Predefined"},
}};

// Same two-way lookup for predefined items; an item not listed here would be named "Separator" by
// predefined_name.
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
  // A linear scan over a small constant table. std::get<half> picks the key side at compile time,
  // so one template serves both directions.
  for (Pair const& entry : table) {
    if (std::get<half>(entry) == wanted) return std::get<1 - half>(entry);
  }
  return std::nullopt;
}

// Every kind but the top-level Menu has a text. The enabled property uses this test too, so a Menu
// has neither text nor an enabled state.
bool takes_text(MenuKind kind) { return kind != MenuKind::menu; }
// Only labelled, clickable items take a shortcut; Menu, Submenu and Predefined refuse one.
bool takes_accelerator(MenuKind kind) {
  return kind == MenuKind::normal || kind == MenuKind::check || kind == MenuKind::icon;
}

std::unexpected<Error> menu_error(std::string message) { return fail(ErrorKind::menu, std::move(message)); }

// A missing field, an explicit null and a non-object all give null here, so pages may send
// optional arguments as null.
json const* member(json const& object, std::string_view field) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(field);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// An entry's or a call's "options", an empty object when there are none.
json const& options_of(json const& object) {
  // A static empty object lets this return a reference in both cases without copying the caller's
  // options.
  static json const none = json::object();
  json const* options = member(object, "options");
  return options != nullptr ? *options : none;
}

// The about information's texts by their names in JSON.
constexpr std::pair<std::string_view, std::optional<std::string> AboutInfo::*> about_texts[] = {
    {"name", &AboutInfo::name}, {"version", &AboutInfo::version}, {"shortVersion", &AboutInfo::short_version},
    {"comments", &AboutInfo::comments}, {"copyright", &AboutInfo::copyright}, {"license", &AboutInfo::license},
    {"website", &AboutInfo::website}, {"websiteLabel", &AboutInfo::website_label}, {"credits", &AboutInfo::credits},
};

// Null gives an empty AboutInfo. Any other non-object is refused, and the first bad field ends
// parsing with an error naming `command`.
Result<AboutInfo> about_arg(json const& value, std::string_view command) {
  AboutInfo about;
  if (value.is_null()) return about;
  if (!value.is_object()) return bridge::invalid_arg(command, "item.About", "an object or null");
  for (auto [field, text] : about_texts) {
    // Each text is read through its member pointer from about_texts, so a new text field needs
    // only a new table row.
    ORV_TRY(about.*text, bridge::optional_string_field(value, command, field));
  }
  // Authors are optional, but when present they must be an array holding only strings.
  if (json const* authors = member(value, "authors")) {
    if (!authors->is_array()) return bridge::invalid_arg(command, "authors", "a list of strings");
    for (json const& a : *authors) {
      if (!a.is_string()) return bridge::invalid_arg(command, "authors", "a list of strings");
      about.authors.push_back(a.get<std::string>());
    }
  }
  return about;
}

// An image resource of the calling web view, its pixels copied at icon size
// by the toolkit half.
Result<MenuIcon> image_icon(CallContext const& call, MenuPlatform& platform, std::uint64_t rid) {
  // The rid is looked up among the calling web view's own resources, as an Image.
  ORV_TRY(auto image, call.app.resources.get<Image>(call.webview_label, rid));
  auto icon = platform.scaled_icon(*image);
  // An empty answer from scaled_icon means the platform could not scale the image; this becomes a
  // menu error.
  if (!icon) return menu_error("cannot scale image " + std::to_string(rid) + " to an icon");
  // The icon keeps the source rid alongside its copied pixels.
  icon->image = rid;
  return *std::move(icon);
}

// The "icon" field of `object`: an image rid or {rgba, width, height}.
Result<std::optional<MenuIcon>> icon_arg(json const& object, CallContext const& call, MenuPlatform& platform) {
  constexpr std::string_view field = "icon";
  json const* value = member(object, field);
  // An absent or null field means no icon rather than an error; set_icon relies on this to clear
  // an icon.
  if (value == nullptr) return std::optional<MenuIcon>{};
  // Only an unsigned number counts as a rid. A negative or fractional number falls through to the
  // object check and is refused.
  if (value->is_number_unsigned()) {
    ORV_TRY(auto icon, image_icon(call, platform, value->get<std::uint64_t>()));
    return std::optional<MenuIcon>{std::move(icon)};
  }
  std::string_view command = call.command;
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
  // Both sides are at most 256, so w * h * 4 cannot overflow, and the array must match it exactly:
  // a 16x16 icon needs 1024 numbers.
  if (rgba->size() != w * h * 4) return bridge::invalid_arg(command, field, "width x height x 4 bytes of rgba");
  MenuIcon icon;
  icon.rgba.reserve(rgba->size());
  for (json const& b : *rgba) {
    // The first element that is not a byte refuses the whole icon; nothing is kept from a partial
    // copy.
    if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return bridge::invalid_arg(command, field, "bytes 0-255");
    icon.rgba.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
  }
  icon.width = static_cast<std::uint32_t>(w);
  icon.height = static_cast<std::uint32_t>(h);
  return std::optional<MenuIcon>{std::move(icon)};
}

// Sets both forms of the accelerator, or clears them; a refused text leaves
// the old one.
Result<void> take_accelerator(MenuNode& node, std::optional<std::string> text) {
  // Both forms are cleared together, so the text and the toolkit form never disagree.
  if (!text) {
    node.accelerator.reset();
    node.gtk_accelerator.reset();
    return {};
  }
  // The conversion runs before any assignment. That is what keeps the node's existing pair intact
  // when the text is refused.
  ORV_TRY(auto gtk, gtk_accelerator(*text));
  node.accelerator = std::move(*text);
  node.gtk_accelerator = std::move(gtk);
  return {};
}

// What one call made, so that a failure part-way leaves nothing behind.
struct Made {
  // A reference: a Made must not outlive the call whose rids it closes.
  CallContext& call;
  std::vector<std::uint64_t> rids;
  // Set only once the whole command has succeeded; until then, destruction undoes every
  // registration.
  bool kept = false;
  explicit Made(CallContext& c) : call(c) {}
  Made(Made const&) = delete;
  Made& operator=(Made const&) = delete;
  ~Made() {
    if (kept) return;
    // Results are discarded because a destructor cannot report them.
    for (auto rid : rids) (void)call.app.resources.close(call.webview_label, rid);
  }
};

// make_node calls this only after a node's children are made, so children are registered before
// their parent and all appear in made.rids if a later step fails.
std::shared_ptr<MenuNode> register_node(Made& made, std::shared_ptr<MenuNode> node) {
  // The owner is set first because the web view label it holds is also the key for adding the
  // resource.
  node->owner = std::string(made.call.webview_label);
  node->rid = made.call.app.resources.add(node->owner, node);
  made.rids.push_back(node->rid);
  // An empty id defaults to the rid's decimal text: rid 7 gets id "7".
  if (node->id.empty()) node->id = std::to_string(node->rid);
  return node;
}

// Declared ahead because entry_node and make_node recurse into each other for nested entries.
Result<std::shared_ptr<MenuNode>> make_node(Made& made, MenuPlatform& platform, json const& kind_value,
                                            json const& options, std::size_t depth);

Result<std::shared_ptr<MenuNode>> existing_node(CallContext& call, std::uint64_t rid,
                                                std::optional<std::string_view> kind) {
  ORV_TRY(auto node, call.app.resources.get<MenuNode>(call.webview_label, rid));
  // With a kind, the name must be known and must equal the node's kind: [5, "Check"] naming a
  // MenuItem is refused. Without one, any menu node of this web view is accepted.
  if (kind) {
    auto wanted = menu_kind_from_name(*kind);
    if (!wanted) return menu_error("unknown menu kind \"" + std::string(*kind) + "\"");
    if (*wanted != node->node_kind) {
      return menu_error("resource " + std::to_string(rid) + " is a " + std::string(menu_kind_name(node->node_kind)) +
                        ", not a " + std::string(*kind));
    }
  }
  return node;
}

Result<std::shared_ptr<MenuNode>> entry_node(Made& made, MenuPlatform& platform, json const& entry,
                                             std::size_t depth) {
  // An existing node is shared through its pointer rather than copied, so one node can sit in
  // several menus at once.
  if (entry.is_number_unsigned()) return existing_node(made.call, entry.get<std::uint64_t>(), std::nullopt);
  if (entry.is_array() && entry.size() == 2 && entry[0].is_number_unsigned() && entry[1].is_string()) {
    return existing_node(made.call, entry[0].get<std::uint64_t>(), entry[1].get<std::string_view>());
  }
  if (entry.is_object() && entry.contains("kind")) {
    // Only a newly made node goes one level deeper; its options default to an empty object.
    return make_node(made, platform, entry["kind"], options_of(entry), depth + 1);
  }
  return bridge::invalid_arg(made.call, "items", "rids, [rid, kind] pairs or {kind, options}");
}

// `items`: one entry or a list of them.
Result<std::vector<std::shared_ptr<MenuNode>>> entry_nodes(Made& made, MenuPlatform& platform, json const& items,
                                                           std::size_t depth) {
  // `items` counts as one entry unless it is an array other than an [rid, kind] pair. [4,
  // "Submenu"] is therefore rid 4 checked as a Submenu, while [4, 5] is two rids.
  bool single = !items.is_array() || (items.size() == 2 && items[0].is_number_unsigned() && items[1].is_string());
  // A one-element span over the value lets both forms share the loop below.
  std::span<json const> entries(&items, 1);
  if (!single) entries = items.get_ref<json::array_t const&>();
  std::vector<std::shared_ptr<MenuNode>> out;
  for (json const& entry : entries) {
    // The first bad entry stops the loop; nodes made for earlier entries are closed by the
    // caller's Made.
    ORV_TRY(auto node, entry_node(made, platform, entry, depth));
    out.push_back(std::move(node));
  }
  return out;
}

Result<void> predefined_arg(MenuNode& node, json const& options, std::string_view command) {
  json const* item = member(options, "item");
  if (item == nullptr) return bridge::invalid_arg(command, "item", "a predefined item name");
  if (item->is_string()) {
    auto which = predefined_from_name(item->get<std::string_view>());
    if (!which) return bridge::invalid_arg(command, "item", "a predefined item name");
    node.predefined = *which;
    // A plain "About" gets empty details; only the {"About": {...}} form carries them.
    if (*which == PredefinedItem::about) node.about = AboutInfo{};
  } else if (item->is_object() && item->size() == 1 && item->contains("About")) {
    ORV_TRY(auto about, about_arg((*item)["About"], command));
    node.predefined = PredefinedItem::about;
    node.about = std::move(about);
  } else {
    return bridge::invalid_arg(command, "item", "a predefined item name or {\"About\": {...}}");
  }
  return {};
}

Result<std::shared_ptr<MenuNode>> make_node(Made& made, MenuPlatform& platform, json const& kind_value,
                                            json const& options, std::size_t depth) {
  std::string_view command = made.call.command;
  // Depth is checked before anything else is parsed, so an entry nested too deeply costs no
  // further work.
  if (depth > max_entry_depth) return menu_error("menu entries nested too deeply");
  if (!kind_value.is_string()) return bridge::invalid_arg(command, "kind", "a menu kind name");
  auto kind = menu_kind_from_name(kind_value.get<std::string_view>());
  if (!kind) return bridge::invalid_arg(command, "kind", "Menu, Submenu, MenuItem, Check, Icon or Predefined");
  if (!options.is_object()) return bridge::invalid_arg(command, "options", "an object");

  auto node = std::make_shared<MenuNode>();
  node->node_kind = *kind;
  ORV_TRY(auto id, bridge::optional_string_field(options, command, "id"));
  if (id) {
    // An explicit id must not be empty; when no id is given, register_node later sets the rid's
    // text.
    if (id->empty()) return bridge::invalid_arg(command, "id", "a non-empty string");
    node->id = std::move(*id);
  }
  ORV_TRY(auto text, bridge::optional_string_field(options, command, "text"));
  // Menu and Predefined may leave out text; a Predefined item then gets a default below.
  bool needs_text = *kind == MenuKind::submenu || *kind == MenuKind::normal || *kind == MenuKind::check ||
                    *kind == MenuKind::icon;
  if (needs_text && !text) return bridge::invalid_arg(command, "text", "a string");
  if (text) node->text = std::move(*text);
  ORV_TRY(auto enabled, bridge::optional_bool_field(options, command, "enabled"));
  // Items are enabled unless the options say otherwise.
  node->enabled = enabled.value_or(true);

  if (*kind == MenuKind::check) {
    ORV_TRY(auto checked, bridge::optional_bool_field(options, command, "checked"));
    node->checked = checked.value_or(false);
  }
  if (takes_accelerator(*kind)) {
    ORV_TRY(auto accelerator, bridge::optional_string_field(options, command, "accelerator"));
    // An absent accelerator is passed on as nullopt and leaves the new node without one; an
    // unconvertible text fails the whole node.
    ORV_TRY_STEP(take_accelerator(*node, std::move(accelerator)));
  }
  if (*kind == MenuKind::icon) {
    ORV_TRY(node->icon, icon_arg(options, made.call, platform));
  }
  if (*kind == MenuKind::predefined) {
    ORV_TRY_STEP(predefined_arg(*node, options, command));
    if (!text) {
      // With no text given, a Predefined item gets its default. For About, the name from its
      // details is appended, so name "Notes" gives "About Notes".
      std::string_view name = node->about && node->about->name ? std::string_view(*node->about->name) : "";
      node->text = predefined_default_text(*node->predefined, name);
    }
    // A Separator ends with empty text even when one was given.
    if (*node->predefined == PredefinedItem::separator) node->text.clear();
  }
  // Children are made and inserted before the node itself is registered. insert_children applies
  // the same kind and cycle checks as any later insert.
  if (node->is_container()) {
    if (json const* items = member(options, "items")) {
      ORV_TRY(auto children, entry_nodes(made, platform, *items, depth));
      ORV_TRY_STEP(insert_children(*node, std::move(children), 0));
    }
  }
  // Registered last, so a failure above registers nothing for this node, and any children already
  // registered are closed by Made.
  return register_node(made, std::move(node));
}

// Makes a node from a kind and options within one call and keeps what it
// made: [rid, id].
Result<json> keep_new_node(MenuPlatform& platform, CallContext& call, json const& kind, json const& options) {
  Made made(call);
  ORV_TRY(auto node, make_node(made, platform, kind, options, 0));
  // Reached only when make_node has succeeded; from here the destructor keeps every rid made,
  // nested ones included.
  made.kept = true;
  // Answers [rid, id], where the id may be the rid's text from register_node.
  return json::array({node->rid, node->id});
}

// The node a call names by "rid" (and "kind", when given).
Result<std::shared_ptr<MenuNode>> target(CallContext& call) {
  ORV_TRY(auto rid, bridge::id_field(call, "rid"));
  ORV_TRY(auto kind, bridge::optional_string_field(call, "kind"));
  std::optional<std::string_view> k;
  if (kind) k = *kind;
  // Kind is checked only when the call names one.
  return existing_node(call, rid, k);
}

Result<std::shared_ptr<MenuNode>> target_container(CallContext& call) {
  ORV_TRY(auto node, target(call));
  // Only Menu and Submenu pass. Every command that adds, removes, lists, finds or shows items goes
  // through this.
  if (!node->is_container()) {
    return menu_error("resource " + std::to_string(node->rid) + " is a " +
                      std::string(menu_kind_name(node->node_kind)) + ", not a menu or submenu");
  }
  return node;
}

std::unexpected<Error> not_for_kind(MenuNode const& node, std::string_view what) {
  return menu_error("a " + std::string(menu_kind_name(node.node_kind)) + " has no " + std::string(what));
}

// The [rid, kind] form that entry_node accepts, so a removed item can be inserted again as it was
// answered.
json pair(MenuNode const& node) { return json::array({node.rid, menu_kind_name(node.node_kind)}); }

}  // namespace

// A kind missing from the table is named "MenuItem".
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
  // Hide, Quit and About append the application's name after a space when there is one: Quit with
  // "Notes" gives "Quit Notes", and with an empty name just "Quit".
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

json about_json(AboutInfo const& about) {
  json out = {{"authors", about.authors}};
  // Every text key is written, absent texts as null, so a record always has the same keys. The
  // shape is what about_arg reads back.
  for (auto [field, text] : about_texts) out[field] = about.*text ? json(*(about.*text)) : json(nullptr);
  return out;
}

// The walks keep their own stack and skip what they have seen: a page can
// nest menus deeply and share items between them, and neither may cost the
// shell its stack or time without bound.
namespace {

// Whether `node` lies in the tree from `root`; nullopt when the tree holds
// more than `limit` distinct entries, which settles nothing.
std::optional<bool> reaches(MenuNode const& root, MenuNode const& node, std::size_t limit) {
  // An explicit stack instead of recursion, so a deep tree cannot exhaust the thread's stack.
  std::vector<MenuNode const*> stack{&root};
  std::unordered_set<MenuNode const*> seen;
  while (!stack.empty()) {
    MenuNode const* at = stack.back();
    stack.pop_back();
    // The target is tested at each pop, before the seen check, so a shared node is found on its
    // first visit.
    if (at == &node) return true;
    // Shared subtrees are expanded once, so a diamond-shaped tree costs its distinct nodes, not
    // its paths.
    if (!seen.insert(at).second) continue;
    // Counts distinct expanded nodes. With limit 2 on a chain a→b→c that does not hold the target,
    // the third insert makes the count 3 and gives nullopt; if c were the target, true comes
    // first.
    if (seen.size() > limit) return std::nullopt;
    for (auto const& child : at->children) stack.push_back(child.get());
  }
  return false;
}

}  // namespace

bool MenuNode::holds(MenuNode const& node) const {
  // With the largest possible limit the walk cannot give up, so the fallback to true is never
  // taken.
  return reaches(*this, node, std::numeric_limits<std::size_t>::max()).value_or(true);
}

std::shared_ptr<MenuNode> MenuNode::find_id(std::string_view wanted) const {
  // Depth first, in order: children are pushed last to first.
  std::vector<std::shared_ptr<MenuNode> const*> stack;
  // The node itself is marked seen and is never compared: only its descendants are searched.
  std::unordered_set<MenuNode const*> seen{this};
  for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&*it);
  while (!stack.empty()) {
    // Pointers into children vectors stay valid because nothing changes the tree during the walk.
    std::shared_ptr<MenuNode> const& at = *stack.back();
    stack.pop_back();
    // The first match in pre-order wins, so where ids repeat, the earliest in menu order is
    // answered.
    if (at->id == wanted) return at;
    if (!seen.insert(at.get()).second) continue;
    for (auto it = at->children.rbegin(); it != at->children.rend(); ++it) stack.push_back(&*it);
  }
  return nullptr;
}

Result<void> insert_children(MenuNode& container, std::vector<std::shared_ptr<MenuNode>> items, std::size_t position) {
  if (!container.is_container()) return menu_error("a " + std::string(menu_kind_name(container.node_kind)) + " holds no items");
  // The position may equal the size, meaning append: with 3 items, positions 0 to 3 are valid.
  if (position > container.children.size()) {
    return menu_error("position " + std::to_string(position) + " is past the end of menu " +
                      std::to_string(container.rid) + " (" + std::to_string(container.children.size()) + " items)");
  }
  for (auto const& item : items) {
    // A top-level Menu can only be a root; pages must wrap its items in a Submenu.
    if (item->node_kind == MenuKind::menu) {
      return menu_error("menu " + std::to_string(item->rid) + " cannot be an item; use a Submenu");
    }
    // The container must not already lie below the item, or inserting would close a cycle. An item
    // equal to the container is caught too, since the walk tests its root first. An item whose
    // tree is too large to settle this is refused.
    auto cycle = reaches(*item, container, max_entries_below);
    if (!cycle) {
      return menu_error("item " + std::to_string(item->rid) + " holds more than " +
                        std::to_string(max_entries_below) + " entries");
    }
    if (*cycle) {
      return menu_error("item " + std::to_string(item->rid) + " holds menu " + std::to_string(container.rid));
    }
  }
  // Nothing is inserted until every item has passed, so a refused list leaves the container as it
  // was.
  container.children.insert(container.children.begin() + static_cast<std::ptrdiff_t>(position),
                            std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  return {};
}

// Fields that do not apply to the kind are left out. An Icon shows only its size, or null when it
// has no icon.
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
  // The publisher, when known, becomes the only author.
  if (info.publisher) about.authors.push_back(*info.publisher);
  about.copyright = info.copyright;
  return about;
}

// The commands, each a function of what they share and the call.
namespace {

// What the handlers share. It lives as long as the longest of them.
struct Menus {
  // Shared by every command closure; each edit reports through it.
  std::shared_ptr<MenuPlatform> platform;
  // Computed once at registration from DefaultMenuInfo; only create_default uses it.
  AboutInfo default_about;
};

using Command = Result<json> (*)(Menus const&, CallContext&);

// A value an item may have: the argument that sets it, what a refusal
// calls it and the kinds that have it.
template <class T>
struct Property {
  std::string_view field;
  std::string_view what;
  bool (*has)(MenuKind);
  // A member pointer, so one get_property and one set_property template reads and writes the field
  // directly for each property.
  T MenuNode::*member;
};

constexpr Property<std::string> text_property{"text", "text", takes_text, &MenuNode::text};
// Enabled uses the same kind test as text, so a top-level Menu has no enabled state to get or set.
constexpr Property<bool> enabled_property{"enabled", "enabled state", takes_text, &MenuNode::enabled};
constexpr Property<bool> checked_property{
    "checked", "checked state", [](MenuKind kind) { return kind == MenuKind::check; }, &MenuNode::checked};
// Used only for the kind test and field name by set_accelerator, whose value needs converting
// before it is stored.
constexpr Property<std::optional<std::string>> accelerator_property{"accelerator", "accelerator", takes_accelerator,
                                                                    &MenuNode::accelerator};
// Used only for the kind test and field name by set_icon, whose value is parsed from several
// forms.
constexpr Property<std::optional<MenuIcon>> icon_property{
    "icon", "icon", [](MenuKind kind) { return kind == MenuKind::icon; }, &MenuNode::icon};

template <class T>
Result<void> check_has(MenuNode const& node, Property<T> const& property) {
  if (property.has(node.node_kind)) return {};
  return not_for_kind(node, property.what);
}

Result<std::string> property_arg(CallContext const& call, Property<std::string> const& property) {
  return bridge::string_field(call, property.field);
}

Result<bool> property_arg(CallContext const& call, Property<bool> const& property) {
  ORV_TRY(auto value, bridge::optional_bool_field(call.args, call.command, property.field));
  // Absent or null is refused here, so a setter always gets an explicit boolean.
  if (!value) return bridge::invalid_arg(call, property.field, "a boolean");
  return *value;
}

template <auto const& property>
Result<json> get_property(Menus const&, CallContext& call) {
  ORV_TRY(auto node, target(call));
  ORV_TRY_STEP(check_has(*node, property));
  return json((*node).*property.member);
}

// The argument is read before the kind is checked: a call without it is
// refused as such whatever it names.
template <auto const& property>
Result<json> set_property(Menus const& menus, CallContext& call) {
  ORV_TRY(auto node, target(call));
  ORV_TRY(auto value, property_arg(call, property));
  ORV_TRY_STEP(check_has(*node, property));
  (*node).*property.member = std::move(value);
  // changed runs only after the value is stored, so a refused call reports nothing.
  menus.platform->changed(*node);
  return json(nullptr);
}

Result<json> set_accelerator(Menus const& menus, CallContext& call) {
  ORV_TRY(auto node, target(call));
  // Unlike set_property, the kind is checked before the argument is read.
  ORV_TRY_STEP(check_has(*node, accelerator_property));
  auto it = call.args.find(accelerator_property.field);
  // Null clears the accelerator. A missing field is refused, so clearing must be explicit.
  if (it == call.args.end() || (!it->is_null() && !it->is_string())) {
    return bridge::invalid_arg(call, accelerator_property.field, "a string or null");
  }
  // A refused text returns before changed, leaving the node unchanged.
  ORV_TRY_STEP(take_accelerator(*node, it->is_null() ? std::nullopt : std::optional(it->get<std::string>())));
  menus.platform->changed(*node);
  return json(nullptr);
}

Result<json> set_icon(Menus const& menus, CallContext& call) {
  ORV_TRY(auto node, target(call));
  ORV_TRY_STEP(check_has(*node, icon_property));
  // The key must be present. Null then clears the icon, because icon_arg answers no icon for it.
  if (!call.args.contains(icon_property.field)) {
    return bridge::invalid_arg(call, icon_property.field, "an image rid, {rgba, width, height} or null");
  }
  ORV_TRY(node->icon, icon_arg(call.args, call, *menus.platform));
  menus.platform->changed(*node);
  return json(nullptr);
}

Result<json> new_node(Menus const& menus, CallContext& call) {
  auto kind = call.args.find("kind");
  // Options default to an empty object; the answer is [rid, id], as from keep_new_node.
  if (kind == call.args.end()) return bridge::invalid_arg(call, "kind", "a menu kind name");
  return keep_new_node(*menus.platform, call, *kind, options_of(call.args));
}

enum class Where { back, front, at_position };

template <Where where>
Result<json> add_items(Menus const& menus, CallContext& call) {
  ORV_TRY(auto menu, target_container(call));
  // Back appends at the current size and front inserts at 0. at_position replaces this with the
  // call's position, which insert_children then checks against the size.
  std::size_t position = where == Where::front ? 0 : menu->children.size();
  if constexpr (where == Where::at_position) {
    ORV_TRY(position, bridge::id_field(call, "position"));
  }
  json const* items = member(call.args, "items");
  if (items == nullptr) return bridge::invalid_arg(call, "items", "menu entries");
  // New entries are registered before insertion. If insertion is refused, for example over a
  // cycle, Made closes them; existing nodes named by rid are not touched.
  Made made(call);
  ORV_TRY(auto nodes, entry_nodes(made, *menus.platform, *items, 0));
  ORV_TRY_STEP(insert_children(*menu, std::move(nodes), position));
  // Kept only after the insert has succeeded.
  made.kept = true;
  menus.platform->changed(*menu);
  return json(nullptr);
}

Result<json> remove_item(Menus const& menus, CallContext& call) {
  ORV_TRY(auto menu, target_container(call));
  json const* item = member(call.args, "item");
  std::optional<std::uint64_t> rid;
  // Accepts a bare rid, or any array whose first element is a rid; the kind half of a pair is not
  // checked.
  if (item != nullptr && item->is_number_unsigned()) rid = item->get<std::uint64_t>();
  if (item != nullptr && item->is_array() && !item->empty() && (*item)[0].is_number_unsigned()) {
    rid = (*item)[0].get<std::uint64_t>();
  }
  if (!rid) return bridge::invalid_arg(call, "item", "an rid or [rid, kind] pair");
  auto& children = menu->children;
  // Only the first child with that rid is removed, so a node inserted twice keeps one place.
  auto it = std::find_if(children.begin(), children.end(), [&](auto const& child) { return child->rid == *rid; });
  if (it == children.end()) {
    return menu_error("item " + std::to_string(*rid) + " is not in menu " + std::to_string(menu->rid));
  }
  // The node stays a resource of the page; only its place in this menu is gone.
  children.erase(it);
  menus.platform->changed(*menu);
  return json(nullptr);
}

Result<json> remove_at(Menus const& menus, CallContext& call) {
  ORV_TRY(auto menu, target_container(call));
  ORV_TRY(auto position, bridge::id_field(call, "position"));
  auto& children = menu->children;
  // A position past the end is not an error: with 3 items, position 3 changes nothing and answers
  // null.
  if (position >= children.size()) return json(nullptr);
  // Copied before erasing so the answer can still name the removed item.
  auto removed = children[static_cast<std::size_t>(position)];
  children.erase(children.begin() + static_cast<std::ptrdiff_t>(position));
  menus.platform->changed(*menu);
  return pair(*removed);
}

Result<json> list_items(Menus const&, CallContext& call) {
  ORV_TRY(auto menu, target_container(call));
  json list = json::array();
  // Direct children only; nested submenus appear as single records.
  for (auto const& child : menu->children) list.push_back(menu_record(*child));
  return list;
}

Result<json> find_item(Menus const&, CallContext& call) {
  ORV_TRY(auto menu, target_container(call));
  ORV_TRY(auto id, bridge::string_field(call, "id"));
  // Searches the whole tree below the menu but not the menu itself; an id not found answers null.
  auto found = menu->find_id(id);
  return found ? menu_record(*found) : json(nullptr);
}

// The "window" argument, by default the calling window.
Result<std::string> window_arg(CallContext const& call) {
  ORV_TRY(auto window, bridge::optional_string_field(call, "window"));
  return window.value_or(std::string(call.window_label));
}

Result<json> popup(Menus const& menus, CallContext& call) {
  ORV_TRY(auto menu, target_container(call));
  ORV_TRY(auto window, window_arg(call));
  std::optional<Point> at;
  if (json const* value = member(call.args, "at")) {
    if (!value->is_object()) return bridge::invalid_arg(call, "at", "{x, y}");
    // Without "at", the point is left empty and the platform decides where the menu appears.
    ORV_TRY(at, point_arg(*value, call.command));
  }
  ORV_TRY_STEP(menus.platform->popup(menu, window, at));
  return json(nullptr);
}

Result<json> set_as_window_menu(Menus const& menus, CallContext& call) {
  ORV_TRY(auto menu, target_container(call));
  ORV_TRY(auto window, window_arg(call));
  ORV_TRY_STEP(menus.platform->set_window_menu(menu, window));
  return json(nullptr);
}

Result<json> set_as_app_menu(Menus const& menus, CallContext& call) {
  ORV_TRY(auto menu, target_container(call));
  ORV_TRY_STEP(menus.platform->set_app_menu(menu));
  return json(nullptr);
}

// For menus of another desktop: nothing to do here.
Result<json> no_effect(Menus const&, CallContext&) { return json(nullptr); }

Result<json> create_default(Menus const& menus, CallContext& call) {
  using P = PredefinedItem;
  // The default menu is built as the same JSON a page could send and goes through keep_new_node,
  // so it gets the same checks, rids and ids as "new".
  auto item = [&](P which) -> json {
    json options = {{"item", predefined_name(which)}};
    // The About item carries the default details in the {"About": {...}} form that predefined_arg
    // reads.
    if (which == P::about) options["item"] = json{{"About", about_json(menus.default_about)}};
    return json{{"kind", "Predefined"}, {"options", options}};
  };
  auto submenu = [](std::string text, json items) -> json {
    return json{{"kind", "Submenu"}, {"options", {{"text", std::move(text)}, {"items", std::move(items)}}}};
  };
  // Separator and Close Window appear more than once; each occurrence becomes its own node.
  json items = json::array({
      submenu("File", json::array({item(P::close_window), item(P::quit)})),
      submenu("Edit", json::array({item(P::undo), item(P::redo), item(P::separator), item(P::cut), item(P::copy),
                                   item(P::paste), item(P::separator), item(P::select_all)})),
      submenu("View", json::array({item(P::fullscreen)})),
      submenu("Window", json::array({item(P::minimize), item(P::maximize), item(P::separator),
                                     item(P::close_window)})),
      submenu("Help", json::array({item(P::about)})),
  });
  return keep_new_node(*menus.platform, call, "Menu", json{{"items", std::move(items)}});
}

// Every command of the group, related ones on a line.
constexpr std::pair<std::string_view, Command> menu_commands[] = {
    {"new", new_node},
    {"append", add_items<Where::back>}, {"prepend", add_items<Where::front>}, {"insert", add_items<Where::at_position>},
    {"remove", remove_item}, {"remove_at", remove_at},
    {"items", list_items}, {"get", find_item},
    {"text", get_property<text_property>}, {"set_text", set_property<text_property>},
    {"is_enabled", get_property<enabled_property>}, {"set_enabled", set_property<enabled_property>},
    {"is_checked", get_property<checked_property>}, {"set_checked", set_property<checked_property>},
    {"set_accelerator", set_accelerator}, {"set_icon", set_icon},
    {"popup", popup}, {"set_as_window_menu", set_as_window_menu}, {"set_as_app_menu", set_as_app_menu},
    {"set_as_windows_menu_for_nsapp", no_effect}, {"set_as_help_menu_for_nsapp", no_effect},
    {"create_default", create_default},
};

}  // namespace

void add_menu_commands(bridge::CommandGroup& group, std::shared_ptr<MenuPlatform> platform,
                       DefaultMenuInfo const& info) {
  // Made const, so no handler can change the shared platform pointer or the default details.
  auto menus = std::make_shared<Menus const>(Menus{std::move(platform), default_about(info)});
  for (auto const& [name, command] : menu_commands) {
    // Each handler adapts one function pointer from the table and captures nothing besides Menus.
    group.add(std::string(name), [menus, command](CallContext& call) { return command(*menus, call); });
  }
}

}  // namespace shell::groups
