#pragma once

// The menu group's model: menus, submenus and items as resources of the web
// view that made them, and the group's commands on it (README.md, "The menu
// group", lists them). The toolkit half (shell/gtk/groups/menu.cpp) mirrors
// the model in widgets and does what needs a display (pop-ups, menu bars,
// predefined actions) through MenuPlatform.
//
// Pages may share items between menus and nest them, but an entry that holds
// the menu it goes into is refused (no cycles), and so is one that holds more
// than max_entries_below distinct entries: walks over a menu stay bounded.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge/registry.hpp"
#include "shell/bridge/resources.hpp"
#include "shell/core/error.hpp"
#include "shell/groups/window.hpp"

namespace shell {
class App;
}

namespace shell::groups {

class Image;

enum class MenuKind { menu, submenu, normal, check, icon, predefined };

enum class PredefinedItem {
  separator, copy, cut, paste, select_all, undo, redo, minimize, maximize, fullscreen, hide, close_window, quit,
  about,
};

std::string_view menu_kind_name(MenuKind kind);
std::optional<MenuKind> menu_kind_from_name(std::string_view name);
std::string_view predefined_name(PredefinedItem item);
std::optional<PredefinedItem> predefined_from_name(std::string_view name);
// The text a predefined item shows when none is given.
std::string predefined_default_text(PredefinedItem item, std::string_view app_name);

struct AboutInfo {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> short_version;
  std::vector<std::string> authors;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::optional<std::string> credits;
};

nlohmann::json about_json(AboutInfo const& about);

struct MenuIcon {
  std::optional<std::uint64_t> image;  // an image rid
  std::vector<std::uint8_t> rgba;      // or pixels
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class MenuNode : public bridge::Resource {
 public:
  static constexpr std::string_view resource_kind = "menu";
  std::string_view kind() const override { return resource_kind; }

  MenuKind node_kind = MenuKind::normal;
  std::uint64_t rid = 0;
  std::string owner;  // the web view whose page made it; activations go there
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<std::string> accelerator;      // as given
  std::optional<std::string> gtk_accelerator;  // in GTK's form
  std::optional<MenuIcon> icon;
  std::optional<PredefinedItem> predefined;
  std::optional<AboutInfo> about;
  std::vector<std::shared_ptr<MenuNode>> children;  // Menu and Submenu

  bool is_container() const { return node_kind == MenuKind::menu || node_kind == MenuKind::submenu; }
  // Whether `node` is this one or lies anywhere below it.
  bool holds(MenuNode const& node) const;
  // Depth-first, in order: the first item below with that id.
  std::shared_ptr<MenuNode> find_id(std::string_view wanted) const;
};

// The most distinct entries an item may hold (itself included) to go into a
// menu.
inline constexpr std::size_t max_entries_below = 10000;

// Where children go in a container.
Result<void> insert_children(MenuNode& container, std::vector<std::shared_ptr<MenuNode>> items, std::size_t position);

nlohmann::json menu_record(MenuNode const& node);

// The toolkit half.
class MenuPlatform {
 public:
  virtual ~MenuPlatform() = default;
  // The model changed below `node`: refresh what shows it.
  virtual void changed(MenuNode const& node) = 0;
  virtual Result<void> popup(std::shared_ptr<MenuNode> menu, std::string const& window_label,
                             std::optional<Point> at) = 0;
  virtual Result<void> set_window_menu(std::shared_ptr<MenuNode> menu, std::string const& window_label) = 0;
  virtual Result<void> set_app_menu(std::shared_ptr<MenuNode> menu) = 0;
  // An icon from an image: its pixels scaled to menu-icon size and copied, so
  // that closing the image leaves the icon; nullopt when they cannot be scaled.
  virtual std::optional<MenuIcon> scaled_icon(Image const& image) = 0;
};

struct DefaultMenuInfo {
  std::string name;     // package description name
  std::string version;  // its version text
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
};

// The about information of the default menu's about item.
AboutInfo default_about(DefaultMenuInfo const& info);

// The model's commands, acting on the display through `platform`; the
// handlers share it, and it lives as long as the longest of them.
void add_menu_commands(bridge::CommandGroup& group, std::shared_ptr<MenuPlatform> platform, DefaultMenuInfo const& info);

// The toolkit half, in shell/gtk/groups/menu.cpp, adds the commands with its
// platform; the built-in list calls it once the application exists.
void add_menu_commands(bridge::CommandGroup& group, App& application);

}  // namespace shell::groups
