#include "backends/sdl/x_icon.h"

#include <X11/Xatom.h>

#include <vector>

#include "backends/sdl/library_function.h"
#include "platform/screen/app_icon.h"

void offerIconSizes(Display* display, Window window) {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY);  // SDL's own copy, kept loaded as SDL keeps it
  int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) =
      nullptr;
  Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
  if (!foundIn(x11, changeProperty, "XChangeProperty") || !foundIn(x11, internAtom, "XInternAtom"))
    return;
  // Each size as width, height and its pixels; Xlib takes 32-bit items as longs.
  std::vector<unsigned long> icons;
  for (int size : appIconSizes) {
    icons.push_back(unsigned(size));
    icons.push_back(unsigned(size));
    for (uint32_t pixel : appIconPixels(size)) icons.push_back(pixel);
  }
  changeProperty(display, window, internAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                 PropModeReplace, reinterpret_cast<const unsigned char*>(icons.data()),
                 int(icons.size()));
}
