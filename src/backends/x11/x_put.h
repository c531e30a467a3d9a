// Putting rectangles of the window's frame on an X window without waiting for the server. The
// pixels go through a shared segment only bakeUI's user may attach (mode 0600), and the server
// is waited for only if the next put comes before it has read the last one, which a key never
// does: a key costs no round trip.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <vector>

#include "backends/x11/window_frame.h"

struct XPutter {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  GC gc = nullptr;
  int depth = 0;
  XShmSegmentInfo segment{};   // shmid -1 while there is none
  XImage* shared = nullptr;    // the segment as an image the size of the frame
  bool sharedRefused = false;  // no shared memory with this server: plain puts instead
  unsigned long lastPut = 0;   // the request number of the last shared put
  bool converts = false;       // the visual's pixels are not 0xRRGGBB: each put converts
};

// The window must have a TrueColor visual; one of 24 or 32 bits with 0xRRGGBB masks takes the
// frame's pixels as they are.
XPutter xPutterOf(Display* display, Window window, Visual* visual, int depth);
void releaseXPutter(XPutter& x);
// Puts the rectangles of the frame on the window and flushes, which reads in what the server
// has sent; false for an empty frame, which puts nothing.
bool putRects(XPutter& x, const WindowFrame& frame, const std::vector<FrameRect>& rects);
