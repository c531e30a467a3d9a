/*
 * Copies rectangles of a 32-bit SDL surface to the same place in an X window, through a shared
 * memory segment where the server accepts one and through the connection otherwise. xPutterOf
 * comes first, because it fills the table of X calls that the rest goes through. Each putRects
 * then picks the route, and the XPutter carries the state between calls: the segment, the number
 * of the last put and whether sharing was refused. releaseXPutter hands back the segment and the
 * GC while the display is still open.
 */
#include "backends/sdl/x_put.h"

#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#include "backends/sdl/library_function.h"

// libX11 and libXext as SDL loaded them: found at run time, kept loaded as SDL keeps them.
struct XCalls {
  int (*putImage)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
  int (*flush)(Display*);
  int (*sync)(Display*, Bool);
  GC (*createGc)(Display*, Drawable, unsigned long, XGCValues*);
  int (*freeGc)(Display*, GC);
  Status (*initImage)(XImage*);
  Status (*attributesOf)(Display*, Window, XWindowAttributes*);
  XErrorHandler (*setErrorHandler)(XErrorHandler);
  Bool (*shmQuery)(Display*);
  XImage* (*shmCreateImage)(Display*, Visual*, unsigned, int, char*, XShmSegmentInfo*, unsigned,
                            unsigned);
  Bool (*shmAttach)(Display*, XShmSegmentInfo*);
  Bool (*shmDetach)(Display*, XShmSegmentInfo*);
  Bool (*shmPutImage)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned,
                      Bool);
};
// Null pointers until findCalls has run; the functions below call through it without testing.
static XCalls calls;

// One missing name makes the whole result false and leaves the names after it unsearched.
static bool findCalls() {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
  void* xext = dlopen("libXext.so.6", RTLD_LAZY);
  return foundIn(x11, calls.putImage, "XPutImage") && foundIn(x11, calls.flush, "XFlush") &&
         foundIn(x11, calls.sync, "XSync") && foundIn(x11, calls.createGc, "XCreateGC") &&
         foundIn(x11, calls.freeGc, "XFreeGC") && foundIn(x11, calls.initImage, "XInitImage") &&
         foundIn(x11, calls.attributesOf, "XGetWindowAttributes") &&
         foundIn(x11, calls.setErrorHandler, "XSetErrorHandler") &&
         foundIn(xext, calls.shmQuery, "XShmQueryExtension") &&
         foundIn(xext, calls.shmCreateImage, "XShmCreateImage") &&
         foundIn(xext, calls.shmAttach, "XShmAttach") &&
         foundIn(xext, calls.shmDetach, "XShmDetach") &&
         foundIn(xext, calls.shmPutImage, "XShmPutImage");
}

XPutter xPutterOf(Display* display, Window window) {
  // Searched for once in the program; a failure is kept too, so every later call returns an empty
  // putter.
  static const bool callsFound = findCalls();
  XWindowAttributes attributes{};
  if (!callsFound || !calls.attributesOf(display, window, &attributes)) return {};
  XPutter x{display, window, attributes.visual};
  x.depth = attributes.depth;
  // Zero is a valid segment id, so -1 stands for none.
  x.segment.shmid = -1;
  // Without the extension, putRects goes straight to plain puts.
  x.sharedRefused = !calls.shmQuery(display);
  x.gc = calls.createGc(display, window, 0, nullptr);
  return x;
}

// Pixels are sent unconverted, so the visual must have the ARGB8888 layout: 0xFF204060 has to mean
// red 0x20, green 0x40, blue 0x60.
bool putsArgbSurfaces(const XPutter& x) {
  return x.gc && (x.depth == 24 || x.depth == 32) && x.visual->red_mask == 0xFF0000 &&
         x.visual->green_mask == 0x00FF00 && x.visual->blue_mask == 0x0000FF;
}

// The image's own record only: its pixels are the segment's, and obdata points at ours.
static void destroyImage(XImage* image) {
  image->data = nullptr;
  image->obdata = nullptr;
  image->f.destroy_image(image);
}

static void releaseShared(XPutter& x) {
  if (!x.shared) return;
  calls.shmDetach(x.display, &x.segment);
  calls.sync(x.display, False);  // the server lets go of the segment before it is unmapped
  shmdt(x.segment.shmaddr);
  destroyImage(x.shared);
  x.shared = nullptr;
  x.segment = XShmSegmentInfo{};
  x.segment.shmid = -1;
  // No put is outstanding on the next segment.
  x.lastPut = 0;
}

void releaseXPutter(XPutter& x) {
  releaseShared(x);
  if (x.gc) calls.freeGc(x.display, x.gc);
  x = XPutter{};
}

// An Xlib error handler gets no context pointer, so the answer comes back through this flag.
static bool attachRefused = false;
static int noteAttachRefused(Display*, XErrorEvent*) {
  attachRefused = true;
  return 0;
}

// A server on another machine, or one kept from our memory, refuses the segment with an error
// that must not end the program.
static bool attachShared(XPutter& x) {
  attachRefused = false;
  const XErrorHandler before = calls.setErrorHandler(noteAttachRefused);
  const bool attached = calls.shmAttach(x.display, &x.segment);
  // The attach is only queued until now; the round trip brings any error in while our handler is
  // still installed.
  calls.sync(x.display, False);
  calls.setErrorHandler(before);
  return attached && !attachRefused;
}

// A segment the size of the surface; false, and plain puts from then on, when there can be none.
static bool sharedFor(XPutter& x, int width, int height) {
  // Kept from put to put while the size stays the same; going from 800 x 600 to 1024 x 768 makes a
  // new one.
  if (x.shared && x.shared->width == width && x.shared->height == height) return true;
  releaseShared(x);
  x.shared = calls.shmCreateImage(x.display, x.visual, unsigned(x.depth), ZPixmap, nullptr,
                                  &x.segment, unsigned(width), unsigned(height));
  if (!x.shared || x.shared->bits_per_pixel != 32) return false;
  const size_t bytes = size_t(x.shared->bytes_per_line) * size_t(height);
  x.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  x.segment.shmaddr =
      x.segment.shmid < 0 ? nullptr : static_cast<char*>(shmat(x.segment.shmid, nullptr, 0));
  // shmat reports failure as -1, not null; turned into null, the tests below cover both failures.
  if (x.segment.shmaddr == reinterpret_cast<char*>(-1)) x.segment.shmaddr = nullptr;
  const bool attached = x.segment.shmaddr && attachShared(x);
  if (x.segment.shmid >= 0) shmctl(x.segment.shmid, IPC_RMID, nullptr);  // gone once both let go
  if (attached) {
    x.shared->data = x.segment.shmaddr;
    return true;
  }
  if (x.segment.shmaddr) shmdt(x.segment.shmaddr);
  destroyImage(x.shared);
  x.shared = nullptr;
  x.segment.shmid = -1;
  // Remembered, so that later puts don't repeat the failed attempt.
  x.sharedRefused = true;
  return false;
}

// Row by row, since pitch and bytes_per_line may differ. A rect at 10,20 of 30 x 5 copies 120
// bytes from byte 40 of rows 20 to 24. Nothing is clipped: the rect must lie inside the surface.
static void copyRect(const SDL_Surface* surface, XImage* image, const SDL_Rect& r) {
  const size_t bytes = size_t(r.w) * 4;
  for (int y = r.y; y < r.y + r.h; ++y) {
    const char* from = static_cast<const char*>(surface->pixels) + size_t(y) * surface->pitch;
    char* to = image->data + size_t(y) * image->bytes_per_line;
    std::memcpy(to + size_t(r.x) * 4, from + size_t(r.x) * 4, bytes);
  }
}

static void putShared(XPutter& x, const SDL_Surface* surface, const std::vector<SDL_Rect>& rects) {
  // The server read the last put before it sent anything numbered after it; a key always is.
  if (x.lastPut != 0 && LastKnownRequestProcessed(x.display) < x.lastPut)
    calls.sync(x.display, False);
  for (const SDL_Rect& r : rects) {
    copyRect(surface, x.shared, r);
    calls.shmPutImage(x.display, x.window, x.gc, x.shared, r.x, r.y, r.x, r.y, unsigned(r.w),
                      unsigned(r.h), False);
  }
  // If the puts were requests 41 to 43, NextRequest gives 44 and 43 is kept; the next call syncs
  // unless the server is known to have processed 43, as copying sooner could change pixels it has
  // yet to read.
  x.lastPut = NextRequest(x.display) - 1;
}

// The surface's own pixels as an image, sent through the connection itself.
static bool putPlain(const XPutter& x, const SDL_Surface* surface,
                     const std::vector<SDL_Rect>& rects) {
  // Borrows the surface's pixels and lives on the stack, so it is never destroyed.
  XImage image{};
  image.width = surface->w;
  image.height = surface->h;
  image.format = ZPixmap;
  image.data = static_cast<char*>(surface->pixels);
  image.byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = x.depth;
  image.bytes_per_line = surface->pitch;
  image.bits_per_pixel = 32;
  image.red_mask = surface->format->Rmask;
  image.green_mask = surface->format->Gmask;
  image.blue_mask = surface->format->Bmask;
  // Fills in the image's functions from the fields above, so those must be set first; zero means
  // they don't agree.
  if (!calls.initImage(&image)) return false;
  for (const SDL_Rect& r : rects)
    calls.putImage(x.display, x.window, x.gc, &image, r.x, r.y, r.x, r.y, unsigned(r.w),
                   unsigned(r.h));
  return true;
}

// False means that nothing was sent. When sharedFor fails, the same call falls back to a plain
// put, so the rects are not lost.
bool putRects(XPutter& x, const SDL_Surface* surface, const std::vector<SDL_Rect>& rects) {
  if (!x.gc || surface->format->BitsPerPixel != 32) return false;
  if (!x.sharedRefused && sharedFor(x, surface->w, surface->h))
    putShared(x, surface, rects);
  else if (!putPlain(x, surface, rects))
    return false;
  calls.flush(x.display);  // reads in what the server has sent, as every flush does
  return true;
}
