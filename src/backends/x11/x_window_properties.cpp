/*
 * Talks to the X server and the window manager through atoms, properties and visuals, and keeps no
 * state between calls. atomsOf has to run first, because the atoms it returns are handed to
 * usableSize, setWindowCaption and describeWindow. usableSize and pageVisual ask the display and
 * answer through their reference arguments, whereas the caption and the description are written to
 * a window that already exists.
 */
#include "backends/x11/x_window_properties.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include "backends/x11/x_icon.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/window_caption.h"

XAtoms atomsOf(Display* display) {
  XAtoms a;
  // False lets the server create a name it does not know yet, so an atom is usable even when no
  // window manager has interned it.
  a.protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  a.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  a.utf8 = XInternAtom(display, "UTF8_STRING", False);
  a.netName = XInternAtom(display, "_NET_WM_NAME", False);
  a.netIconName = XInternAtom(display, "_NET_WM_ICON_NAME", False);
  a.netState = XInternAtom(display, "_NET_WM_STATE", False);
  a.netFullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  a.netPid = XInternAtom(display, "_NET_WM_PID", False);
  a.workArea = XInternAtom(display, "_NET_WORKAREA", False);
  return a;
}

void usableSize(Display* display, const XAtoms& atoms, int& width, int& height) {
  const int screen = DefaultScreen(display);
  // The whole screen is the answer unless a valid work area replaces it below.
  width = DisplayWidth(display, screen);
  height = DisplayHeight(display, screen);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  // The property holds x, y, width and height for each desktop; reading four items from offset 0
  // takes the first desktop's. With 0, 30, 1920, 1050 the result is 1920 by 1050.
  if (XGetWindowProperty(display, RootWindow(display, screen), atoms.workArea, 0, 4, False,
                         XA_CARDINAL, &type, &format, &count, &left, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 4) {
    // Xlib hands out items of format 32 as an array of long, even where long has 64 bits, so
    // reading them as int would be wrong there.
    const long* area = reinterpret_cast<const long*>(data);
    if (area[2] > 0 && area[3] > 0) {
      width = int(area[2]);
      height = int(area[3]);
    }
  }
  // Outside the check above, since data may also come back with a different count or format.
  if (data) XFree(data);
}

// Tries the default visual, then a 24-bit one, then any TrueColor visual of the default depth. A
// failed step may leave found filled in, so it counts only when the result is true.
bool pageVisual(Display* display, XVisualInfo& found) {
  const int screen = DefaultScreen(display);
  auto fits = [](const XVisualInfo& v) {
    return v.c_class == TrueColor && (v.depth == 24 || v.depth == 32) && v.red_mask == 0xFF0000 &&
           v.green_mask == 0x00FF00 && v.blue_mask == 0x0000FF;
  };
  XVisualInfo wanted{};
  wanted.visualid = XVisualIDFromVisual(DefaultVisual(display, screen));
  int count = 0;
  XVisualInfo* info = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
  const bool isDefault = info && count > 0 && fits(info[0]);
  if (isDefault) found = info[0];
  if (info) XFree(info);
  if (isDefault) return true;
  if (XMatchVisualInfo(display, screen, 24, TrueColor, &found) && fits(found)) return true;
  // A display of another depth (16 bits, as VNC servers often run): its own visual, converted.
  return XMatchVisualInfo(display, screen, DefaultDepth(display, screen), TrueColor, &found);
}

void setWindowCaption(Display* display, Window window, const XAtoms& atoms,
                      const std::string& title) {
  const std::string caption = utf8Caption(title);
  const auto* text = reinterpret_cast<const unsigned char*>(caption.data());
  const int length = int(caption.size());
  // The length is in bytes, as format 8 wants, and leaves out the closing NUL.
  for (Atom name : {atoms.netName, atoms.netIconName})
    XChangeProperty(display, window, name, atoms.utf8, 8, PropModeReplace, text, length);
  // WM_NAME as older readers take it: Latin-1 where it can be, compound text otherwise.
  char* list[] = {const_cast<char*>(caption.c_str())};
  XTextProperty property{};
  // Only negative results are errors; a positive one counts characters that could not be
  // converted, and the property is still usable.
  if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &property) < Success) return;
  XSetWMName(display, window, &property);
  XSetWMIconName(display, window, &property);
  XFree(property.value);
}

void describeWindow(Display* display, Window window, const XAtoms& atoms, bool fullscreen, int left,
                    int top) {
  XSizeHints* size = XAllocSizeHints();
  XWMHints* wm = XAllocWMHints();
  XClassHint* names = XAllocClassHint();
  if (size && wm && names) {
    // Without the PMinSize flag a window manager ignores the minimum size, although the fields are
    // filled in below either way.
    size->flags = PPosition | (fullscreen ? 0 : PMinSize);
    size->x = left;
    size->y = top;
    size->min_width = screenWidth;
    size->min_height = screenHeight;
    wm->flags = InputHint | StateHint;
    wm->input = True;
    wm->initial_state = NormalState;
    char name[] = "bakeUI";
    names->res_name = name;
    names->res_class = name;
    // The null arguments leave the window's name and icon name alone; setWindowCaption writes
    // those.
    XSetWMProperties(display, window, nullptr, nullptr, nullptr, 0, size, wm, names);
  }
  XFree(size);
  XFree(wm);
  XFree(names);
  // Announcing this protocol makes the close button send a message; otherwise the window manager
  // may simply cut the connection.
  Atom protocols[] = {atoms.deleteWindow};
  XSetWMProtocols(display, window, protocols, 1);
  // A long, because XChangeProperty reads format 32 data as longs.
  const long pid = long(getpid());
  XChangeProperty(display, window, atoms.netPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  // Writing the state directly works only before the window is mapped; afterwards the window
  // manager owns this property.
  if (fullscreen)
    XChangeProperty(display, window, atoms.netState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atoms.netFullscreen), 1);
  offerIconSizes(display, window);
}
