#include "backends/x11/x_put.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

XPutter xPutterOf(Display* display, Window window, Visual* visual, int depth) {
  XPutter x{display, window, visual};
  x.depth = depth;
  x.converts = !((depth == 24 || depth == 32) && visual->red_mask == 0xFF0000 &&
                 visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF);
  x.segment.shmid = -1;
  x.sharedRefused = !XShmQueryExtension(display);
  x.gc = XCreateGC(display, window, 0, nullptr);
  return x;
}

// The image's own record only: its pixels are the segment's, and obdata points at ours.
static void destroyImage(XImage* image) {
  image->data = nullptr;
  image->obdata = nullptr;
  XDestroyImage(image);
}

static void releaseShared(XPutter& x) {
  if (!x.shared) return;
  XShmDetach(x.display, &x.segment);
  XSync(x.display, False);  // the server lets go of the segment before it is unmapped
  shmdt(x.segment.shmaddr);
  destroyImage(x.shared);
  x.shared = nullptr;
  x.segment = XShmSegmentInfo{};
  x.segment.shmid = -1;
  x.lastPut = 0;
}

void releaseXPutter(XPutter& x) {
  releaseShared(x);
  if (x.gc) XFreeGC(x.display, x.gc);
  x = XPutter{};
}

static bool attachRefused = false;
static int noteAttachRefused(Display*, XErrorEvent*) {
  attachRefused = true;
  return 0;
}

// A server on another machine, or one kept from our memory, refuses the segment with an error
// that must not end the program.
static bool attachShared(XPutter& x) {
  attachRefused = false;
  const XErrorHandler before = XSetErrorHandler(noteAttachRefused);
  const bool attached = XShmAttach(x.display, &x.segment);
  XSync(x.display, False);
  XSetErrorHandler(before);
  return attached && !attachRefused;
}

// A segment the size of the frame; false, and plain puts from then on, when there can be none.
static bool sharedFor(XPutter& x, int width, int height) {
  if (x.shared && x.shared->width == width && x.shared->height == height) return true;
  releaseShared(x);
  x.shared = XShmCreateImage(x.display, x.visual, unsigned(x.depth), ZPixmap, nullptr, &x.segment,
                             unsigned(width), unsigned(height));
  if (!x.shared || x.shared->bits_per_pixel != 32) {
    if (x.shared) destroyImage(x.shared);
    x.shared = nullptr;
    x.sharedRefused = true;
    return false;
  }
  const size_t bytes = size_t(x.shared->bytes_per_line) * size_t(height);
  x.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  x.segment.shmaddr =
      x.segment.shmid < 0 ? nullptr : static_cast<char*>(shmat(x.segment.shmid, nullptr, 0));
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
  x.sharedRefused = true;
  return false;
}

static void copyRect(const WindowFrame& frame, XImage* image, const FrameRect& r) {
  const size_t bytes = size_t(r.width) * 4;
  for (int y = r.y; y < r.y + r.height; ++y) {
    const uint32_t* from = frame.pixels.data() + size_t(y) * frame.width + r.x;
    char* to = image->data + size_t(y) * image->bytes_per_line + size_t(r.x) * 4;
    std::memcpy(to, from, bytes);
  }
}

static void putShared(XPutter& x, const WindowFrame& frame, const std::vector<FrameRect>& rects) {
  // The server read the last put before it sent anything numbered after it; a key always is.
  if (x.lastPut != 0 && LastKnownRequestProcessed(x.display) < x.lastPut) XSync(x.display, False);
  for (const FrameRect& r : rects) {
    copyRect(frame, x.shared, r);
    XShmPutImage(x.display, x.window, x.gc, x.shared, r.x, r.y, r.x, r.y, unsigned(r.width),
                 unsigned(r.height), False);
  }
  x.lastPut = NextRequest(x.display) - 1;
}

// The frame's own pixels as an image, sent through the connection itself.
static void putPlain(const XPutter& x, const WindowFrame& frame,
                     const std::vector<FrameRect>& rects) {
  XImage image{};
  image.width = frame.width;
  image.height = frame.height;
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(const_cast<uint32_t*>(frame.pixels.data()));
  image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = x.depth;
  image.bytes_per_line = frame.width * 4;
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0x00FF00;
  image.blue_mask = 0x0000FF;
  if (!XInitImage(&image)) return;
  for (const FrameRect& r : rects)
    XPutImage(x.display, x.window, x.gc, &image, r.x, r.y, r.x, r.y, unsigned(r.width),
              unsigned(r.height));
}

// One 8-bit channel at the place and width of its mask.
static unsigned long channelIn(uint32_t value, unsigned long mask) {
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long scaled = bits >= 8
                                   ? (value << (bits - 8)) | (value >> (16 - std::min(bits, 16)))
                                   : value >> (8 - bits);
  return (scaled << shift) & mask;
}

static unsigned long visualPixelOf(const Visual* visual, uint32_t rgb) {
  return channelIn((rgb >> 16) & 0xFF, visual->red_mask) |
         channelIn((rgb >> 8) & 0xFF, visual->green_mask) |
         channelIn(rgb & 0xFF, visual->blue_mask);
}

// Each rectangle converted into an image of the visual's own format, through the connection:
// a display of another depth is rare, and a plain put copies the pixels anyway.
static void putConverted(const XPutter& x, const WindowFrame& frame,
                         const std::vector<FrameRect>& rects) {
  for (const FrameRect& r : rects) {
    XImage* image = XCreateImage(x.display, x.visual, unsigned(x.depth), ZPixmap, 0, nullptr,
                                 unsigned(r.width), unsigned(r.height), 32, 0);
    if (!image) return;
    // XDestroyImage frees the pixels with free().
    const size_t bytes = size_t(image->bytes_per_line) * size_t(r.height);
    image->data = static_cast<char*>(std::malloc(bytes));  // NOLINT(*-no-malloc)
    if (!image->data) {
      XDestroyImage(image);
      return;
    }
    for (int y = 0; y < r.height; ++y) {
      const uint32_t* row = frame.pixels.data() + size_t(r.y + y) * frame.width + r.x;
      for (int column = 0; column < r.width; ++column)
        XPutPixel(image, column, y, visualPixelOf(x.visual, row[column]));
    }
    XPutImage(x.display, x.window, x.gc, image, 0, 0, r.x, r.y, unsigned(r.width),
              unsigned(r.height));
    XDestroyImage(image);  // frees the pixels too
  }
}

bool putRects(XPutter& x, const WindowFrame& frame, const std::vector<FrameRect>& rects) {
  if (frame.width == 0 || frame.height == 0) return false;
  if (x.converts)
    putConverted(x, frame, rects);
  else if (!x.sharedRefused && sharedFor(x, frame.width, frame.height))
    putShared(x, frame, rects);
  else
    putPlain(x, frame, rects);
  XFlush(x.display);  // reads in what the server has sent, as every flush does
  return true;
}
