// Presses a window's close button the way a window manager does: a WM_DELETE_WINDOW client
// message, which asks the program to close and leaves the decision to it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

// True when the window lists deleteWindow among the protocols it takes part in. A window without
// such a list gives false, and the list Xlib allocates is released here.
static bool offersDeleteWindow(Display* display, Window window, Atom deleteWindow) {
  Atom* protocols = nullptr;
  int count = 0;
  if (!XGetWMProtocols(display, window, &protocols, &count)) return false;
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || protocols[i] == deleteWindow;
  XFree(protocols);
  return found;
}

// Exits with 2 for bad arguments, 1 when the display, the window or the sending fails, and 0 once
// the message is sent.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: send_close WINDOW_ID\n");
    return 2;
  }
  char* end = nullptr;
  // Base 0 takes decimal as well as 0x hexadecimal ids.
  Window window = std::strtoul(argv[1], &end, 0);
  if (end == argv[1] || *end != '\0') {
    std::fprintf(stderr, "send_close: not a window id: %s\n", argv[1]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "send_close: cannot open the display\n");
    return 1;
  }
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  if (!offersDeleteWindow(display, window, deleteWindow)) {
    std::fprintf(stderr, "send_close: window %s does not take WM_DELETE_WINDOW\n", argv[1]);
    XCloseDisplay(display);
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  // The data is read as 32-bit items, which Xlib holds in the longs of data.l.
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(deleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers to the client that created the window.
  Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  // Waits until the server has processed the request before the connection closes.
  XSync(display, False);
  XCloseDisplay(display);
  if (!sent) {
    std::fprintf(stderr, "send_close: the message could not be sent\n");
    return 1;
  }
  return 0;
}
