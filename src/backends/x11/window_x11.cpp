// The X window backend. Every Xlib call happens on the window thread; the logic thread only
// sets request flags and writes the wake descriptor.
#include "backends/x11/window_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>  // Xutf8LookupString
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "backends/sound/beep_tone.h"
#include "backends/x11/window_frame.h"
#include "backends/x11/x_keys.h"
#include "backends/x11/x_put.h"
#include "backends/x11/x_window_properties.h"
#include "platform/screen/first_page_report.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/shown_page.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/window_thread.h"

struct X11Window : WindowBackend {
  bool open(const std::string& title, bool fullscreen) override;
  void close() override;
  void setCaption(const std::string& title) override;
  void present() override;
  void beep() override;
  FrameShown lastFrameShown() override;

  WindowThread link;
  // The window thread waits in poll() on the display's connection and on wakeFd, which the
  // logic thread writes: a key costs no trip through the X server to wake it.
  int wakeFd = -1;

  int openingScale = 1;  // set before open, read by the window thread it starts
  bool openingFullscreen = false;
};

// The one window the program has.
static X11Window& theWindow() {
  static X11Window window;
  return window;
}

void setX11WindowScale(int scale) {
  theWindow().openingScale = std::max(scale, 1);
}

// Everything of the window the window thread owns.
struct XParts {
  Display* display = nullptr;
  Window window = 0;
  Colormap colormap = 0;  // made for a visual that is not the default one
  XAtoms atoms;
  XIM inputMethod = nullptr;
  XIC inputContext = nullptr;
  KeyMods mods;
  KeyText keyText;  // kept, as keys is, so that a key allocates nothing
  std::vector<Key> keys;
  XPutter put;
  int width = 0;  // the window's size, as the server last reported it
  int height = 0;
  CellPage taken;                  // the visible page as last taken
  PageRows untaken = allPageRows;  // rows of taken never taken from the screen
  CellPage shownCells;             // the cells that shown's pixels show
  std::vector<uint32_t> shown;     // the page's pixels, a whole page from the start
  std::vector<PixelRows> changed;  // rows of shown not yet on the window
  std::vector<PixelRows> bands;
  std::vector<FrameRect> rects;
  WindowFrame frame;
  uint64_t copiedVersion = 0;
  FirstPageReport firstPageReport = FirstPageReport::off;
};

static void wakeWindow(void* window) {
  const uint64_t one = 1;
  // Full only if never read.
  [[maybe_unused]] ssize_t written =
      write(static_cast<X11Window*>(window)->wakeFd, &one, sizeof one);
}

// The asked factor, or the largest below it at which the window still fits the screen.
static int fittingScale(int wanted, int usableWidth, int usableHeight) {
  int scale = wanted;
  while (scale > 1 && (scale * screenWidth > usableWidth || scale * screenHeight > usableHeight))
    --scale;
  return scale;
}

constexpr long windowEvents = ExposureMask | KeyPressMask | StructureNotifyMask | FocusChangeMask;

// An input context where an input method opens (typed characters as the user's method makes
// them, dead keys and compose included); none, and the layout's own characters, otherwise.
static void openInputContext(XParts& x) {
  XSetLocaleModifiers("");
  x.inputMethod = XOpenIM(x.display, nullptr, nullptr, nullptr);
  if (!x.inputMethod) return;
  x.inputContext = XCreateIC(x.inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                             XNClientWindow, x.window, XNFocusWindow, x.window, nullptr);
  if (!x.inputContext) return;
  long filtered = 0;
  XGetICValues(x.inputContext, XNFilterEvents, &filtered, nullptr);
  XSelectInput(x.display, x.window, windowEvents | filtered);
}

static bool createWindow(XParts& x, const std::string& title, bool fullscreen, int openingScale) {
  XVisualInfo visual{};
  if (!pageVisual(x.display, visual)) return false;
  const int screen = DefaultScreen(x.display);
  const Window root = RootWindow(x.display, screen);
  x.atoms = atomsOf(x.display);
  int usableWidth = 0, usableHeight = 0;
  usableSize(x.display, x.atoms, usableWidth, usableHeight);
  const int scale = fittingScale(openingScale, usableWidth, usableHeight);
  x.width = fullscreen ? DisplayWidth(x.display, screen) : scale * screenWidth;
  x.height = fullscreen ? DisplayHeight(x.display, screen) : scale * screenHeight;
  const int left = fullscreen ? 0 : std::max(0, (usableWidth - x.width) / 2);
  const int top = fullscreen ? 0 : std::max(0, (usableHeight - x.height) / 2);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0;  // black, in a 0xRRGGBB visual
  attributes.border_pixel = 0;
  attributes.event_mask = windowEvents;
  unsigned long mask = CWBackPixel | CWBorderPixel | CWEventMask;
  if (visual.visual != DefaultVisual(x.display, screen)) {
    x.colormap = XCreateColormap(x.display, root, visual.visual, AllocNone);
    attributes.colormap = x.colormap;
    mask |= CWColormap;
  }
  x.window = XCreateWindow(x.display, root, left, top, unsigned(x.width), unsigned(x.height), 0,
                           visual.depth, InputOutput, visual.visual, mask, &attributes);
  if (!x.window) return false;
  describeWindow(x.display, x.window, x.atoms, fullscreen, left, top);
  setWindowCaption(x.display, x.window, x.atoms, title);
  openInputContext(x);
  x.mods = keyModsOf(x.display);
  x.put = xPutterOf(x.display, x.window, visual.visual, visual.depth);
  x.shown.assign(size_t(screenWidth) * screenHeight, colorBlack);
  x.changed.push_back({0, screenHeight});
  XMapWindow(x.display, x.window);
  XFlush(x.display);
  return x.put.gc != nullptr;
}

static void destroyWindow(XParts& x) {
  if (!x.display) return;
  releaseXPutter(x.put);
  if (x.inputContext) XDestroyIC(x.inputContext);
  if (x.inputMethod) XCloseIM(x.inputMethod);
  if (x.window) XDestroyWindow(x.display, x.window);
  if (x.colormap) XFreeColormap(x.display, x.colormap);
  XCloseDisplay(x.display);
  x = XParts();
}

FrameShown X11Window::lastFrameShown() {
  return lastFrameShownBy(link);
}

// Takes the visible page's rows that changed since the last take, the lock held only for that
// copy, then draws the cells of those rows that changed.
static void copyVisiblePage(XParts& x) {
  PageRows rows;
  {
    std::lock_guard<std::mutex> lock(screenLock());
    rows = takeVisibleRowsLocked(x.taken, std::exchange(x.untaken, 0));
    x.copiedVersion = screen.shownVersion;
  }
  takeChangedCells(x.taken, rows, x.shownCells, x.shown, x.bands);
  x.changed.insert(x.changed.end(), x.bands.begin(), x.bands.end());
  notePageTaken(x.firstPageReport, x.shown);
}

// Puts the changed rows on the window, or the whole page with black around it when the window
// needs all of it drawn (exposed, resized). A page shrunk into a small window is drawn whole
// each time: rows shrunk one band at a time would not meet evenly. True when it put (and so
// flushed) anything.
static bool render(WindowThread& w, XParts& x, bool whole) {
  whole = resizeFrame(x.frame, x.width, x.height) || whole;
  const PageLayout layout = pageLayoutIn(x.width, x.height);
  whole = whole || layout.scale == 0;
  x.rects.clear();
  if (whole)
    x.rects.push_back(drawWholePage(x.frame, x.shown, layout));
  else
    for (const PixelRows& rows : x.changed)
      x.rects.push_back(drawPageRows(x.frame, x.shown, layout, rows));
  const bool put = !x.rects.empty() && putRects(x.put, x.frame, x.rects);
  x.changed.clear();
  noteFrameShown(w, x.copiedVersion);
  return put;
}

// What the events handled in one wake-up call for.
struct XPendingWork {
  bool copyPage = false;
  bool render = false;
  bool stop = false;
};

// Takes what the logic thread asked for since the last wake.
static void takeRequests(WindowThread& w, XParts& x, BeepTone& tone, XPendingWork& work) {
  if (w.stop.load()) work.stop = true;
  if (w.repaint.exchange(false)) work.copyPage = true;  // a later change asks anew
  if (w.beep.exchange(false)) soundBeep(tone);
  if (w.caption.exchange(false)) {
    std::lock_guard<std::mutex> lock(w.captionLock);
    setWindowCaption(x.display, x.window, x.atoms, w.pendingCaption);
  }
}

// Through the input context where there is one, else the layout's own symbol and character.
static void lookUpKey(XKeyEvent& event, void* context, KeyText& text) {
  const XParts& x = *static_cast<const XParts*>(context);
  char buffer[64];
  if (!x.inputContext) {
    XLookupString(&event, buffer, sizeof buffer, &text.sym, nullptr);
    text.utf8 = utf8OfSymbol(text.sym);
    return;
  }
  Status status = 0;
  int length =
      Xutf8LookupString(x.inputContext, &event, buffer, sizeof buffer - 1, &text.sym, &status);
  if (status == XBufferOverflow) {
    text.utf8.resize(size_t(length));
    length =
        Xutf8LookupString(x.inputContext, &event, text.utf8.data(), length, &text.sym, &status);
    text.utf8.resize(size_t(std::max(length, 0)));
  } else if (status == XLookupChars || status == XLookupBoth) {
    text.utf8.assign(buffer, size_t(std::max(length, 0)));
  }
  if (status != XLookupKeySym && status != XLookupBoth) text.sym = NoSymbol;
  if (status == XLookupNone || status == XLookupKeySym) text.utf8.clear();
}

static void queueKeysOf(XParts& x, XKeyEvent& event) {
  keysFromKeyPress(event, KeyLookup{lookUpKey, &x}, x.mods, x.keyText, x.keys);
  for (const Key& key : x.keys) queueKey(key);
}

static void handleEvent(XParts& x, XEvent& event, XPendingWork& work) {
  if (XFilterEvent(&event, None)) return;  // the input method's, a part of a composed character
  switch (event.type) {
    case KeyPress:
      queueKeysOf(x, event.xkey);
      break;
    case Expose:
      if (event.xexpose.count == 0) work.render = true;
      break;
    case ConfigureNotify:
      if (event.xconfigure.width != x.width || event.xconfigure.height != x.height) {
        x.width = event.xconfigure.width;
        x.height = event.xconfigure.height;
        work.render = true;
      }
      break;
    case ClientMessage:
      // The close button is a key for the logic to act on; the window stays.
      if (event.xclient.message_type == x.atoms.protocols && event.xclient.format == 32 &&
          Atom(event.xclient.data.l[0]) == x.atoms.deleteWindow)
        queueKey(keyClose);
      break;
    case MappingNotify:  // a new layout: its symbols and modifiers
      XRefreshKeyboardMapping(&event.xmapping);
      if (event.xmapping.request != MappingPointer) x.mods = keyModsOf(x.display);
      break;
    case FocusIn:
      if (x.inputContext) XSetICFocus(x.inputContext);
      break;
    case FocusOut:
      if (x.inputContext) XUnsetICFocus(x.inputContext);
      break;
    default:
      break;
  }
}

// Handles every event the server has sent, without waiting for more. A put's flush has just
// read what there was, so after one only Xlib's queue is looked at: no read that finds nothing.
static void drainEvents(XParts& x, bool justPut, XPendingWork& work) {
  XEvent event;
  int mode = justPut ? QueuedAlready : QueuedAfterFlush;
  for (; XEventsQueued(x.display, mode) > 0; mode = QueuedAfterFlush) {
    XNextEvent(x.display, &event);
    handleEvent(x, event, work);
  }
}

// Sleeps until the display or the logic thread has something; an idle window costs no time.
static void waitForDisplayOrWake(int wakeFd, Display* display) {
  pollfd fds[2] = {{wakeFd, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
  if (poll(fds, 2, -1) <= 0) return;  // a signal: look at everything again
  if (fds[0].revents & POLLIN) {
    uint64_t count;
    [[maybe_unused]] ssize_t got = read(wakeFd, &count, sizeof count);  // resets the count
  }
}

static void serviceWindow(X11Window& window, XParts& x) {
  WindowThread& w = window.link;
  BeepTone tone;
  XPendingWork work;
  work.copyPage = true;
  for (;;) {
    takeRequests(w, x, tone, work);
    if (work.stop) break;
    if (work.copyPage) copyVisiblePage(x);
    const bool put = (work.copyPage || work.render) && render(w, x, work.render);
    if (x.firstPageReport == FirstPageReport::due) {
      XSync(x.display, False);  // the page has reached the server
      reportFirstPageShown(x.firstPageReport);
    }
    work = XPendingWork();
    drainEvents(x, put, work);
    if (work.copyPage || work.render) continue;
    waitForDisplayOrWake(window.wakeFd, x.display);
  }
  closeBeepTone(tone);
}

static void runWindow(WindowThread& w, void* context, const std::string& title) {
  X11Window& window = *static_cast<X11Window*>(context);
  XParts x;
  x.display = window.wakeFd < 0 ? nullptr : XOpenDisplay(nullptr);
  if (!x.display || !createWindow(x, title, window.openingFullscreen, window.openingScale)) {
    destroyWindow(x);
    reportWindowStart(w, WindowStart::failed);
    return;
  }
  x.firstPageReport = firstPageReportAsked();
  reportWindowStart(w, WindowStart::started);
  serviceWindow(window, x);
  destroyWindow(x);
}

bool X11Window::open(const std::string& title, bool fullscreen) {
  close();
  // Made once and kept: a wake written as a window closes must never reach a reused descriptor.
  if (wakeFd < 0) wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  link.wake = wakeWindow;
  link.wakeContext = this;
  openingFullscreen = fullscreen;
  return startWindowThread(link, title, runWindow, this);
}

void X11Window::close() {
  stopWindowThread(link);
}

void X11Window::setCaption(const std::string& title) {
  requestCaption(link, title);
}

// Called with the screen lock held: only flags the change and wakes the window thread.
void X11Window::present() {
  requestRepaint(link);
}

void X11Window::beep() {
  requestBeep(link);
}

WindowBackend* x11WindowBackend() {
  return &theWindow();
}
