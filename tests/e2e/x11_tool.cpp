// A small X11 helper for the end-to-end tests:
//   x11_tool find <title>             exit 0 when a window with that name exists
//   x11_tool pixel <title> <out.png>  saves the screen and prints the window's
//                                     size and "r g b" of its centre pixel,
//                                     e.g. "1440x900 31 122 77"
//   x11_tool close <title>            asks that window to close (WM_DELETE_WINDOW),
//                                     as a window manager's close button does
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

bool x_error_seen = false;

int on_x_error(Display*, XErrorEvent* error) {
  char text[256] = "";
  XGetErrorText(error->display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "x11_tool: X error: %s (request %d)\n", text, error->request_code);
  x_error_seen = true;
  return 0;
}

std::optional<std::string> window_name(Display* display, Window window) {
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    std::string name(reinterpret_cast<char*>(data), count);
    XFree(data);
    return name;
  }
  char* legacy = nullptr;
  if (XFetchName(display, window, &legacy) && legacy != nullptr) {
    std::string name(legacy);
    XFree(legacy);
    return name;
  }
  return std::nullopt;
}

// Every viewable window with that name, with its area. A GTK client also
// names its (hidden) group leader window; the largest viewable one is the
// toplevel the user sees.
void collect_windows(Display* display, Window under, std::string const& title,
                     std::optional<Window>& best, long& best_area) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, under, &attributes) && attributes.map_state == IsViewable) {
    long area = static_cast<long>(attributes.width) * attributes.height;
    if (auto name = window_name(display, under); name && *name == title && area > best_area) {
      best = under;
      best_area = area;
    }
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) collect_windows(display, children[i], title, best, best_area);
  if (children != nullptr) XFree(children);
}

std::optional<Window> find_window(Display* display, Window under, std::string const& title) {
  std::optional<Window> best;
  long best_area = 0;
  collect_windows(display, under, title, best, best_area);
  return best;
}

int close_window(Display* display, Window window) {
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSync(display, False);
  x_error_seen = false;  // a window that vanished while the tree was walked
  if (XSendEvent(display, window, False, NoEventMask, &event) == 0) return 2;
  // Waits until the server has carried out the request. With only a flush
  // this process can end first, and a busy server that sees the connection
  // hang up before it has read the request closes it unread: the window
  // never hears of the close (seen as one run in seven hanging under load).
  XSync(display, False);
  return x_error_seen ? 2 : 0;
}

int centre_pixel(Display* display, Window window, char const* out_png) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                               gdk_window_get_height(root));
  if (shot == nullptr) {
    std::fputs("x11_tool: could not read the screen\n", stderr);
    return 2;
  }
  GError* error = nullptr;
  if (!gdk_pixbuf_save(shot, out_png, "png", &error, nullptr)) {
    std::fprintf(stderr, "x11_tool: %s\n", error->message);
    g_error_free(error);
  }
  int cx = x + attributes.width / 2, cy = y + attributes.height / 2;
  guchar const* pixels = gdk_pixbuf_read_pixels(shot);
  guchar const* at = pixels + cy * gdk_pixbuf_get_rowstride(shot) + cx * gdk_pixbuf_get_n_channels(shot);
  std::printf("%dx%d %d %d %d\n", attributes.width, attributes.height, at[0], at[1], at[2]);
  g_object_unref(shot);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: x11_tool find|pixel|close <title> [out.png]\n", stderr);
    return 2;
  }
  gdk_set_allowed_backends("x11");
  if (!gdk_init_check(&argc, &argv)) {
    std::fputs("x11_tool: no display\n", stderr);
    return 2;
  }
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XSetErrorHandler(on_x_error);
  std::string command = argv[1];
  auto window = find_window(display, DefaultRootWindow(display), argv[2]);
  if (!window) return 1;
  if (command == "find") return 0;
  if (command == "close") return close_window(display, *window);
  if (command == "pixel" && argc >= 4) return centre_pixel(display, *window, argv[3]);
  std::fputs("x11_tool: unknown command\n", stderr);
  return 2;
}
