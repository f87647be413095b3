// The menu group's toolkit half: GTK widgets that mirror the menu model
// (shell/groups/menu.hpp), pop-up menus, menu bars above the web view,
// the predefined items' actions and the menu event.
//
// Activating an item of the page's own (not a predefined one) emits the
// event "orv://menu-event" with payload {id} to the web view whose page made
// the item; a page hears it with a listener for that event on its own web
// view (the event group's default target). A Check item's state follows the
// click before the event goes out.
//
// Widgets are rebuilt from the model when it changes, on the next idle, so
// that no menu is torn down inside its own signal handlers.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/core/glib_ptr.hpp"
#include "shell/groups/image.hpp"
#include "shell/groups/menu.hpp"
#include "shell/gtk/app_internal.hpp"
#include "shell/gtk/groups/windows.hpp"

namespace shell {
namespace {

using groups::MenuKind;
using groups::MenuNode;
using groups::PredefinedItem;
using nlohmann::json;

// The event name that on_activate emits, with payload {id}, when one of the page's own items is
// activated.
constexpr char menu_event[] = "orv://menu-event";
// Widgets made for one menu at most: items shared between submenus could
// otherwise multiply without bound.
constexpr int widget_budget = 4096;
// Side in logical pixels of every menu icon: scaled_to_icon scales to this square, and scaled_icon
// reports it as the icon's width and height.
constexpr int icon_side = 16;

// What one item's "activate" handler needs. One is allocated per connected item and freed by
// free_activation when the connection goes. The node is held weakly, so a widget still alive after
// a model change keeps no node alive. The window is named by label and looked up on each click, so
// a closed window is found absent rather than left dangling.
struct Activation {
  App* app;
  std::weak_ptr<MenuNode> node;
  std::string window_label;
};

// Destroy notify given to g_signal_connect_data: the connection owns its Activation, and it is
// deleted when GTK drops the handler.
void free_activation(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

// Builds an about dialog over the window from the optional fields; any field left unset keeps
// GTK's default. "response" is connected straight to gtk_widget_destroy, so any answer, including
// closing it, destroys the dialog.
void show_about(WebWindow& w, groups::AboutInfo const& about) {
  GtkWidget* dialog = gtk_about_dialog_new();
  GtkAboutDialog* d = GTK_ABOUT_DIALOG(dialog);
  if (about.name) gtk_about_dialog_set_program_name(d, about.name->c_str());
  if (about.version) gtk_about_dialog_set_version(d, about.version->c_str());
  if (about.comments) gtk_about_dialog_set_comments(d, about.comments->c_str());
  if (about.copyright) gtk_about_dialog_set_copyright(d, about.copyright->c_str());
  if (about.license) gtk_about_dialog_set_license(d, about.license->c_str());
  if (about.website) gtk_about_dialog_set_website(d, about.website->c_str());
  if (about.website_label) gtk_about_dialog_set_website_label(d, about.website_label->c_str());
  // GTK takes the authors as a null-terminated array of C strings; the pointers borrow from
  // about.authors for the length of the call.
  if (!about.authors.empty()) {
    std::vector<char const*> authors;
    for (auto const& a : about.authors) authors.push_back(a.c_str());
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(d, authors.data());
  }
  gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(w.window));
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

// Carries out a predefined item's built-in action on the given window. Preconditions, checked by
// on_activate: node.predefined is set and w.window is non-null. Editing commands go to the
// window's web view. fill gives separators no handler, so the separator case only completes the
// switch.
void run_predefined(App& app, WebWindow& w, MenuNode const& node) {
  auto edit = [&w](char const* command) { webkit_web_view_execute_editing_command(w.view, command); };
  switch (*node.predefined) {
    case PredefinedItem::separator: break;
    case PredefinedItem::copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case PredefinedItem::cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case PredefinedItem::paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case PredefinedItem::select_all: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case PredefinedItem::undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case PredefinedItem::redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case PredefinedItem::minimize: minimize(w); break;
    case PredefinedItem::maximize: toggle_maximize(w); break;
    case PredefinedItem::fullscreen: toggle_fullscreen(w); break;
    case PredefinedItem::hide: gtk_widget_hide(w.window); break;
    case PredefinedItem::close_window: gtk_window_close(GTK_WINDOW(w.window)); break;
    // Quit closes every window that still has a widget, each going through the same close path a
    // user's close would.
    case PredefinedItem::quit: {
      // Closing changes the window list: take the widgets first.
      std::vector<GObjectPtr<GtkWidget>> windows;
      for (auto const& each : app.windows()) {
        if (each->window != nullptr) windows.push_back(retain(each->window));
      }
      for (auto const& each : windows) gtk_window_close(GTK_WINDOW(each.get()));
      break;
    }
    // An about item without its own information shows a dialog with only GTK's defaults.
    case PredefinedItem::about: show_about(w, node.about.value_or(groups::AboutInfo{})); break;
  }
}

// The "activate" handler of every item that is neither a separator nor a submenu. It does nothing
// once the node has left the model. Predefined items act only while their window and its widget
// exist. The page's own items emit the event even if the window is gone; send_event then finds no
// window and sends nothing. Any exception stops the loop instead of unwinding into GTK.
void on_activate(GtkMenuItem* item, gpointer data) {
  auto* a = static_cast<Activation*>(data);
  try {
    auto node = a->node.lock();
    if (!node) return;
    WebWindow* w = a->app->find_window(a->window_label);
    if (node->predefined) {
      if (w != nullptr && w->window != nullptr) run_predefined(*a->app, *w, *node);
      return;
    }
    // GTK has already toggled the check widget when "activate" fires, so this reads the new state,
    // and the model keeps it for later rebuilds.
    if (node->node_kind == MenuKind::check) node->checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
    // The target is the node's owner, which can differ from window_label: set_app_menu puts one
    // tree on every window.
    emit_event(*a->app, bridge::EventTarget::webview(node->owner), menu_event, json{{"id", node->id}});
  } catch (...) {
    a->app->stop_with(std::current_exception());
  }
}

// The RGBA pixels scaled to the icon's side, as a new pixbuf (null when GDK
// cannot scale them). The pixels are only borrowed while they are scaled.
GObjectPtr<GdkPixbuf> scaled_to_icon(std::uint8_t const* rgba, std::uint32_t width, std::uint32_t height) {
  // Wraps the caller's buffer without copying it and with no destroy function, so `full` must not
  // outlive rgba. gdk_pixbuf_scale_simple makes its own pixels, and `full` is released on return.
  // Rows are read packed, 8 bits per channel with alpha, so a 32x32 image is read as 32 rows of
  // 128 bytes and scaled to 16x16.
  auto full = adopt(gdk_pixbuf_new_from_data(rgba, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                             static_cast<int>(height), static_cast<int>(width * 4), nullptr, nullptr));
  return adopt(gdk_pixbuf_scale_simple(full.get(), icon_side, icon_side, GDK_INTERP_BILINEAR));
}

// An icon with no pixels gives no pixbuf, so labelled_item shows the label alone.
GObjectPtr<GdkPixbuf> icon_pixbuf(groups::MenuIcon const& icon) {
  if (icon.rgba.empty()) return nullptr;
  return scaled_to_icon(icon.rgba.data(), icon.width, icon.height);
}

// State shared by one recursive fill: the app and window label copied into each Activation, the
// accelerator group to bind to, and a count of items left that every submenu of the same build
// draws on.
struct Build {
  App& app;
  std::string window_label;
  GtkAccelGroup* accel;  // null for pop-ups: accelerators are shown, not bound
  int budget = widget_budget;
};

// Makes the widget for a non-separator node. Check and plain items get GTK's own label. An icon
// item with an icon gets a box: the image (when GDK could scale it), then an accel label packed at
// the end to take the rest of the width. An icon kind with no icon falls back to a plain item.
GtkWidget* labelled_item(MenuNode const& node) {
  if (node.node_kind == MenuKind::check) return gtk_check_menu_item_new_with_label(node.text.c_str());
  if (node.node_kind == MenuKind::icon && node.icon) {
    GtkWidget* item = gtk_menu_item_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    if (auto pixbuf = icon_pixbuf(*node.icon)) {
      gtk_container_add(GTK_CONTAINER(box), gtk_image_new_from_pixbuf(pixbuf.get()));
    }
    GtkWidget* label = gtk_accel_label_new(node.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    // Ties the label to the item, so it shows accelerators bound on the item's "activate" the way
    // GTK's own item labels do.
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
    gtk_box_pack_end(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
    return item;
  }
  return gtk_menu_item_new_with_label(node.text.c_str());
}

// The accel label on which a pop-up prints an unbound accelerator. It is the item's direct child
// when GTK made the label, or the last accel label inside an icon item's box. Any other child
// gives null.
GtkAccelLabel* accel_label_of(GtkWidget* item) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  if (child != nullptr && GTK_IS_ACCEL_LABEL(child)) return GTK_ACCEL_LABEL(child);
  if (child != nullptr && GTK_IS_BOX(child)) {
    std::unique_ptr<GList, GReleaser<g_list_free>> parts(gtk_container_get_children(GTK_CONTAINER(child)));
    GtkAccelLabel* found = nullptr;
    for (GList* p = parts.get(); p != nullptr; p = p->next) {
      if (GTK_IS_ACCEL_LABEL(p->data)) found = GTK_ACCEL_LABEL(p->data);
    }
    return found;
  }
  return nullptr;
}

// Appends one widget per child to shell, recursing into submenus. Every child, separators and
// submenus included, spends one unit of budget before anything is made. Once the budget runs out,
// the rest of this level and of every enclosing level is skipped, so one build makes at most
// widget_budget items. Example with budget 2 and a first child that is a three-item submenu: the
// submenu spends one, its first item the other, and its second item and every later sibling are
// dropped.
void fill(GtkMenuShell* shell, MenuNode const& container, Build& b) {
  for (auto const& child : container.children) {
    if (--b.budget < 0) return;
    GtkWidget* item = nullptr;
    // A separator gets no state, accelerator or handler.
    if (child->predefined == PredefinedItem::separator) {
      item = gtk_separator_menu_item_new();
    } else {
      item = labelled_item(*child);
      gtk_widget_set_sensitive(item, child->enabled ? TRUE : FALSE);
      if (child->node_kind == MenuKind::check) {
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), child->checked ? TRUE : FALSE);
      }
      // A submenu item gets neither accelerator nor handler. Its submenu is filled from the same
      // Build before it is attached, so it shares the budget.
      if (child->node_kind == MenuKind::submenu) {
        GtkWidget* sub = gtk_menu_new();
        fill(GTK_MENU_SHELL(sub), *child, b);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
      } else {
        if (child->gtk_accelerator) {
          guint key = 0;
          GdkModifierType mods{};
          // A string GTK cannot parse leaves key at 0 and is ignored. With a group (a menu bar),
          // the key is bound to the item's "activate" and shown. Without one (a pop-up), it is
          // only printed on the label found by accel_label_of, and pressing it does nothing.
          gtk_accelerator_parse(child->gtk_accelerator->c_str(), &key, &mods);
          if (key != 0 && b.accel != nullptr) {
            gtk_widget_add_accelerator(item, "activate", b.accel, key, mods, GTK_ACCEL_VISIBLE);
          } else if (key != 0) {
            if (GtkAccelLabel* label = accel_label_of(item)) gtk_accel_label_set_accel(label, key, mods);
          }
        }
        // Each connection gets a fresh Activation, and the shared child converts to the weak
        // reference it keeps.
        g_signal_connect_data(item, "activate", G_CALLBACK(on_activate),
                              new Activation{&b.app, child, b.window_label}, free_activation,
                              static_cast<GConnectFlags>(0));
      }
    }
    // Appended in model order; the widgets stay hidden until the caller's gtk_widget_show_all.
    gtk_menu_shell_append(shell, item);
  }
}

// The MenuPlatform the menu group drives. It turns model trees into GTK widgets for pop-ups and
// per-window bars, and folds model changes into one rebuild on the next idle. It holds the App by
// reference, so the App must outlive it.
class GtkMenus final : public groups::MenuPlatform {
 public:
  explicit GtkMenus(App& app) : app_(app) {}
  // A rebuild still queued is cancelled, so on_refresh never runs on a destroyed object.
  ~GtkMenus() override {
    if (refresh_source_ != 0) g_source_remove(refresh_source_);
  }
  GtkMenus(GtkMenus const&) = delete;
  GtkMenus& operator=(GtkMenus const&) = delete;

  // Any number of changes before the next idle queue a single refresh; refresh_source_ is non-zero
  // exactly while one is queued. The node that changed is not used: every window with a bar is
  // rebuilt.
  void changed(MenuNode const&) override {
    if (refresh_source_ != 0) return;
    refresh_source_ = g_idle_add(on_refresh, this);
  }

  // Shows menu as a pop-up at `at`, in physical pixels within the window, or else at the pointer.
  // Fails when the window has no GDK window or is not visible.
  Result<void> popup(std::shared_ptr<MenuNode> menu, std::string const& window_label,
                     std::optional<groups::Point> at) override {
    ORV_TRY(WebWindow* w, live_window(app_, window_label, WindowPart::window));
    GdkWindow* gdk = gtk_widget_get_window(w->window);
    if (gdk == nullptr || !gtk_widget_get_visible(w->window)) {
      return fail(ErrorKind::menu, "window " + window_label + " is not shown");
    }
    GtkWidget* popup_menu = gtk_menu_new();
    // The floating reference is sunk and held by the Popup, whose release destroys the menu.
    // Assigning it to w->menus.popup below tears down the previous pop-up.
    WindowMenus::Popup owned(GTK_WIDGET(g_object_ref_sink(popup_menu)));
    Build b{app_, window_label, nullptr};
    fill(GTK_MENU_SHELL(popup_menu), *menu, b);
    gtk_widget_show_all(popup_menu);
    // The window keeps its latest pop-up until the next one or its end.
    w->menus.popup = std::move(owned);
    // A 1x1 rectangle anchors the menu's top-left corner at the point. A page's point is in
    // physical pixels and is divided by the scale into GDK's logical ones: (300, 200) on a scale-2
    // window becomes (150, 100), cut to an int. Without `at`, the pointer's position in the window
    // is used; with no pointer either, the window's top-left corner.
    GdkRectangle rect{0, 0, 1, 1};
    int scale = gtk_widget_get_scale_factor(w->window);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(w->window));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (at) {
      rect.x = static_cast<int>(at->x / scale);
      rect.y = static_cast<int>(at->y / scale);
    } else if (pointer != nullptr) {
      gdk_window_get_device_position(gdk, pointer, &rect.x, &rect.y, nullptr);
    }
    // A call from a page comes with no input event of GTK's own, which the
    // menu wants for its grab: give it a press of the pointer, now.
    std::unique_ptr<GdkEvent, GReleaser<gdk_event_free>> trigger(gtk_get_current_event());
    // A press made here takes its own reference to the GDK window, which gdk_event_free drops with
    // the event. A current event from GTK is a copy and is freed the same way.
    if (trigger == nullptr) {
      trigger.reset(gdk_event_new(GDK_BUTTON_PRESS));
      trigger->button.window = GDK_WINDOW(g_object_ref(gdk));
      trigger->button.time = GDK_CURRENT_TIME;
      trigger->button.button = GDK_BUTTON_SECONDARY;
      if (pointer != nullptr) gdk_event_set_device(trigger.get(), pointer);
    }
    gtk_menu_popup_at_rect(GTK_MENU(popup_menu), gdk, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           trigger.get());
    return {};
  }

  // Rebuilds the bar at once rather than on idle.
  Result<void> set_window_menu(std::shared_ptr<MenuNode> menu, std::string const& window_label) override {
    ORV_TRY(WebWindow* w, live_window(app_, window_label, WindowPart::window));
    w->menus.bar_menu = std::move(menu);
    rebuild(*w);
    return {};
  }

  // Walks the live windows in creation order and stops at the first failure; windows before it
  // keep the new bar. All windows share the one tree.
  Result<void> set_app_menu(std::shared_ptr<MenuNode> menu) override {
    for (auto const& w : app_.windows()) {
      if (!live_window(app_, w->label, WindowPart::window)) continue;
      if (auto set = set_window_menu(menu, w->label); !set) return set;
    }
    return {};
  }

  // Scales the image to icon_side square and copies it out row by row. The pixbuf's rowstride may
  // pad each row, so only the first icon_side*4 bytes of each row are taken, giving a packed
  // buffer of 16*16*4 = 1024 bytes. Gives nothing when GDK cannot scale the image.
  std::optional<groups::MenuIcon> scaled_icon(groups::Image const& image) override {
    auto small = scaled_to_icon(image.rgba().data(), image.width(), image.height());
    if (small == nullptr) return std::nullopt;
    groups::MenuIcon icon;
    icon.width = icon_side;
    icon.height = icon_side;
    int stride = gdk_pixbuf_get_rowstride(small.get());
    guint8 const* pixels = gdk_pixbuf_read_pixels(small.get());
    for (int y = 0; y < icon_side; ++y) {
      guint8 const* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
      icon.rgba.insert(icon.rgba.end(), row, row + icon_side * 4);
    }
    return icon;
  }

 private:
  // Clears the source id first, so a change made during the rebuild queues another refresh. It
  // then rebuilds the bar of every live window that has one. G_SOURCE_REMOVE makes the source run
  // once.
  static gboolean on_refresh(gpointer data) {
    auto* self = static_cast<GtkMenus*>(data);
    self->refresh_source_ = 0;
    try {
      for (auto const& w : self->app_.windows()) {
        if (!live_window(self->app_, w->label, WindowPart::window)) continue;
        if (w->menus.bar_menu) self->rebuild(*w);
      }
    } catch (...) {
      self->app_.stop_with(std::current_exception());
    }
    return G_SOURCE_REMOVE;
  }

  // Replaces the window's bar and accelerator group. The old bar is destroyed, its destroy handler
  // clearing m.bar, and with it go its items and their Activations. The old group is detached, so
  // keys of dropped items stop working. Precondition: m.bar_menu is set.
  void rebuild(WebWindow& w) {
    WindowMenus& m = w.menus;
    GtkWindow* window = GTK_WINDOW(w.window);
    if (m.bar != nullptr) gtk_widget_destroy(m.bar);
    if (m.accel != nullptr) gtk_window_remove_accel_group(window, m.accel.get());
    m.accel = adopt(gtk_accel_group_new());
    gtk_window_add_accel_group(window, m.accel.get());
    m.bar = gtk_menu_bar_new();
    // Forget the bar when the window takes it down with itself.
    g_signal_connect(m.bar, "destroy", G_CALLBACK(gtk_widget_destroyed), &m.bar);
    Build b{app_, w.label, m.accel.get()};
    fill(GTK_MENU_SHELL(m.bar), *m.bar_menu, b);
    gtk_box_pack_start(GTK_BOX(w.content), m.bar, FALSE, FALSE, 0);
    gtk_widget_show_all(m.bar);
  }

  App& app_;
  guint refresh_source_ = 0;
};

}  // namespace

WindowMenus::~WindowMenus() {
  // The window's children outlive its record: the bar must not report its
  // end into a record that is gone.
  if (bar != nullptr) g_signal_handlers_disconnect_by_func(bar, reinterpret_cast<gpointer>(gtk_widget_destroyed), &bar);
}

// Destroys the menu, closing it if it is open, and then drops the reference sunk in popup, which
// frees it.
void WindowMenus::PopupRelease::operator()(GtkWidget* menu) const noexcept {
  gtk_widget_destroy(menu);
  g_object_unref(menu);
}

void groups::add_menu_commands(bridge::CommandGroup& group, App& app) {
  auto const& context = app.context();
  groups::DefaultMenuInfo info{context.package_description.name, context.package_description.version.to_string(),
                               context.configuration.bundle_settings.publisher,
                               context.configuration.bundle_settings.copyright};
  groups::add_menu_commands(group, std::make_shared<GtkMenus>(app), info);
}

}  // namespace shell
