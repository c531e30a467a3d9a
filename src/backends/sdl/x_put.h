// Putting rows of SDL's window surface on an X window without waiting for the server. SDL
// presents with a shared-memory put and then waits for the server to finish, a round trip on
// every key; here the rows go through a shared segment of our own, and the server is waited for
// only if the next put comes before it has read the last one, which a key never does.
#pragma once
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <vector>

struct XPutter {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  GC gc = nullptr;
  int depth = 0;
  XShmSegmentInfo segment{};   // shmid -1 while there is none
  XImage* shared = nullptr;    // the segment as an image the size of the window surface
  bool sharedRefused = false;  // no shared memory with this server: plain puts instead
  unsigned long lastPut = 0;   // the request number of the last shared put
};

// Calls found in SDL's own X libraries; a putter with no gc where any is missing.
XPutter xPutterOf(Display* display, Window window);
void releaseXPutter(XPutter& x);
// True when the putter puts 32-bit ARGB surfaces as they are: a window of a 24 or 32-bit
// visual with the same masks.
bool putsArgbSurfaces(const XPutter& x);
// Puts the rectangles of the surface on the window and flushes, which reads in what the server
// has sent; false where it cannot, and SDL must.
bool putRects(XPutter& x, const SDL_Surface* surface, const std::vector<SDL_Rect>& rects);
