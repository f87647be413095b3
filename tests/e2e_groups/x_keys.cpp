// Types key combinations into the X server, as a keyboard would:
//   x_keys <combo>...   a combo is key names joined by '+', e.g. Control_L+s
// Keys are pressed in order and released in reverse, through the XTEST
// extension, and go wherever the server sends keyboard input.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <string>
#include <vector>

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
