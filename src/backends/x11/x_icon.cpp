#include "backends/x11/x_icon.h"

#include <X11/Xatom.h>

#include <vector>

#include "platform/screen/app_icon.h"

void offerIconSizes(Display* display, Window window) {
  // Each size as width, height and its pixels; Xlib takes 32-bit items as longs.
  std::vector<unsigned long> icons;
  for (int size : appIconSizes) {
    icons.push_back(unsigned(size));
    icons.push_back(unsigned(size));
    for (uint32_t pixel : appIconPixels(size)) icons.push_back(pixel);
  }
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(icons.data()),
                  int(icons.size()));
}
