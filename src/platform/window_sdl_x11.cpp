#include "platform/window_sdl_x11.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <cstdlib>

static XErrorHandler xlibHandler = nullptr;

// SDL wakes its event wait by sending an X event to the window over a second connection. Sent
// while the window closes, it can reach the server after the window is gone; the BadWindow that
// earns is harmless, but Xlib's default handler would exit the process for it (and that exit,
// with the window thread still joinable, aborts).
static int filterXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return xlibHandler ? xlibHandler(display, error) : 0;
}

void tolerateLateWakeErrors() {
  static bool installed = false;
  if (installed || !std::getenv("DISPLAY")) return;
  // The library SDL's X driver loads as well; bakeUI does not link it, and keeps it loaded.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
  if (!x11) return;
  using SetHandler = XErrorHandler (*)(XErrorHandler);
  auto setHandler = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"));
  if (!setHandler) return;
  xlibHandler = setHandler(filterXError);
  installed = true;
}
