// Types key combinations and clicks into the X server, as a keyboard and a
// mouse would, through the XTEST extension:
//   x_keys <step>...
//     <combo>          key names joined by '+', e.g. Control_L+s: pressed in
//                      order, released in reverse; they go wherever the server
//                      sends keyboard input
//     click:X,Y        the pointer to screen position X,Y, then a primary click
//     dblclick:X,Y     the same with two clicks in a row
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// "X,Y" after a prefix; false when the text is not that.
bool position(std::string const& text, std::string const& prefix, int& x, int& y) {
  if (text.rfind(prefix, 0) != 0) return false;
  std::string rest = text.substr(prefix.size());
  std::size_t comma = rest.find(',');
  if (comma == std::string::npos) return false;
  char* end = nullptr;
  long lx = std::strtol(rest.c_str(), &end, 10);
  if (end != rest.c_str() + comma) return false;
  long ly = std::strtol(rest.c_str() + comma + 1, &end, 10);
  if (*end != '\0' || lx < 0 || ly < 0 || lx > 32767 || ly > 32767) return false;
  x = static_cast<int>(lx);
  y = static_cast<int>(ly);
  return true;
}

void clicks(Display* display, int x, int y, int count) {
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  for (int i = 0; i < count; ++i) {
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
  }
  XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_keys: cannot open the display\n");
    return 2;
  }
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "x_keys: the server has no XTEST extension\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::vector<KeyCode> codes;
    std::string combo = argv[i];
    int x = 0;
    int y = 0;
    if (position(combo, "click:", x, y) || position(combo, "dblclick:", x, y)) {
      clicks(display, x, y, combo[0] == 'd' ? 2 : 1);
      continue;
    }
    std::size_t start = 0;
    while (start <= combo.size()) {
      std::size_t plus = combo.find('+', start);
      std::string name = combo.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
      KeySym sym = XStringToKeysym(name.c_str());
      KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
      if (code == 0) {
        std::fprintf(stderr, "x_keys: no key %s\n", name.c_str());
        return 1;
      }
      codes.push_back(code);
      if (plus == std::string::npos) break;
      start = plus + 1;
    }
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return 0;
}
