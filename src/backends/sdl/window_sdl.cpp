// The SDL window backend. Every SDL call but SDL_PushEvent happens on the window thread; the
// logic thread only sets request flags and wakes it.
#include "backends/sdl/window_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "backends/sdl/sdl_keys.h"
#include "backends/sound/beep_tone.h"
#include "platform/screen/app_icon.h"
#include "platform/screen/first_page_report.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/shown_page.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/window_caption.h"
#include "platform/screen/window_thread.h"

struct SdlWindow : WindowBackend {
  bool open(const std::string& title, bool fullscreen) override;
  void close() override;
  void setCaption(const std::string& title) override;
  void present() override;
  void beep() override;
  FrameShown lastFrameShown() override;

  WindowThread link;

  // The logic thread wakes the window thread with an SDL event of this type; set before running.
  Uint32 wakeEventType = 0;

  BeepTone sound;  // window thread only

  int openingScale = 1;  // set before open, read by the window thread it starts
  bool openingFullscreen = false;
  FirstPageReport firstPageReport = FirstPageReport::off;  // window thread only
  uint64_t copiedVersion = 0;                              // window thread only
};

// The one window the program has.
static SdlWindow& theWindow() {
  static SdlWindow window;
  return window;
}

static void wakeWindow(void* window) {
  SDL_Event event{};
  event.type = static_cast<SdlWindow*>(window)->wakeEventType;
  SDL_PushEvent(&event);
}

// The page goes onto the window's surface, only the rows that changed; a display whose driver
// gives a window no surface gets the whole page through a renderer instead.
struct WindowParts {
  SDL_Window* window = nullptr;
  CellPage taken;                       // the visible page as last taken
  PageRows untaken = allPageRows;       // rows of taken never taken from the screen
  CellPage shownCells;                  // the cells that shown's pixels show
  std::vector<uint32_t> shown;          // the page's pixels, a whole page from the start
  SDL_Surface* shownSurface = nullptr;  // shown's pixels, for blitting
  std::vector<PixelRows> changed;       // rows of shown not yet on the window
  std::vector<PixelRows> bands;         // kept, as rects is, so that a key allocates nothing
  std::vector<SDL_Rect> rects;
  SDL_Surface* lastSurface = nullptr;  // the window surface drawn on last; a new one is blank
  SDL_Renderer* renderer = nullptr;    // no window surface only
  SDL_Texture* texture = nullptr;
};

static void destroyParts(WindowParts& parts) {
  if (parts.texture) SDL_DestroyTexture(parts.texture);
  if (parts.renderer) SDL_DestroyRenderer(parts.renderer);
  if (parts.shownSurface) SDL_FreeSurface(parts.shownSurface);
  if (parts.window) SDL_DestroyWindow(parts.window);
  parts = WindowParts();
}

void setSdlWindowScale(int scale) {
  theWindow().openingScale = std::max(scale, 1);
}

// The asked factor, or the largest below it at which the window still fits the display.
static int fittingScale(int wanted) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return wanted;
  int scale = wanted;
  while (scale > 1 && (scale * screenWidth > usable.w || scale * screenHeight > usable.h)) --scale;
  return scale;
}

// The installed icon's picture, for window managers and task bars; SDL copies the pixels.
static void setWindowIcon(SDL_Window* window) {
  constexpr int size = 48;
  std::vector<uint32_t> pixels = appIconPixels(size);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      pixels.data(), size, size, 32, size * int(sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

static bool createParts(WindowParts& parts, const std::string& title, bool fullscreen,
                        int openingScale) {
  // Windowed, it may be resized and maximised; fullscreen switches the display to 800 x 600.
  const Uint32 flags =
      SDL_WINDOW_SHOWN | (fullscreen ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE);
  const int scale = fullscreen ? 1 : fittingScale(openingScale);
  parts.window =
      SDL_CreateWindow(utf8Caption(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       scale * screenWidth, scale * screenHeight, flags);
  if (!parts.window) return false;
  setWindowIcon(parts.window);
  SDL_SetWindowMinimumSize(parts.window, screenWidth, screenHeight);
  parts.shown.assign(size_t(screenWidth) * screenHeight, colorBlack);
  parts.changed.push_back({0, screenHeight});
  parts.shownSurface = SDL_CreateRGBSurfaceWithFormatFrom(
      parts.shown.data(), screenWidth, screenHeight, 32, screenWidth * int(sizeof(uint32_t)),
      SDL_PIXELFORMAT_ARGB8888);
  if (!parts.shownSurface) return false;
  SDL_SetSurfaceBlendMode(parts.shownSurface, SDL_BLENDMODE_NONE);  // alpha is never blended
  return true;
}

static bool chooseDrawing(WindowParts& parts) {
  if (SDL_GetWindowSurface(parts.window)) return true;
  parts.renderer = SDL_CreateRenderer(parts.window, -1, 0);
  if (!parts.renderer) return false;
  // Drawn the way the surface is: centred at the largest whole factor that fits.
  SDL_RenderSetLogicalSize(parts.renderer, screenWidth, screenHeight);
  SDL_RenderSetIntegerScale(parts.renderer, SDL_TRUE);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  parts.texture = SDL_CreateTexture(parts.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, screenWidth, screenHeight);
  return parts.texture != nullptr;
}

FrameShown SdlWindow::lastFrameShown() {
  return lastFrameShownBy(link);
}

// Takes the visible page's rows that changed since the last take, the lock held only for that
// copy, then draws the cells of those rows that changed.
static void copyVisiblePage(SdlWindow& w, WindowParts& parts) {
  PageRows rows;
  {
    std::lock_guard<std::mutex> lock(screenLock());
    rows = takeVisibleRowsLocked(parts.taken, std::exchange(parts.untaken, 0));
    w.copiedVersion = screen.shownVersion;
  }
  takeChangedCells(parts.taken, rows, parts.shownCells, parts.shown, parts.bands);
  parts.changed.insert(parts.changed.end(), parts.bands.begin(), parts.bands.end());
  notePageTaken(w.firstPageReport, parts.shown);
}

// Pixels repeated, never smoothed, so that the glyphs stay crisp at any factor.
static SDL_Rect placeOfRows(const PageLayout& layout, PixelRows rows) {
  return {layout.left, layout.top + rows.first * layout.scale, layout.width,
          rows.count * layout.scale};
}

static void blitRows(const WindowParts& parts, SDL_Surface* surface, const PageLayout& layout,
                     PixelRows rows) {
  SDL_Rect from{0, rows.first, screenWidth, rows.count};
  SDL_Rect to = placeOfRows(layout, rows);
  if (layout.scale == 1)
    SDL_BlitSurface(parts.shownSurface, &from, surface, &to);
  else
    SDL_BlitScaled(parts.shownSurface, &from, surface, &to);
}

static void sendRects(const WindowParts& parts, const std::vector<SDL_Rect>& rects) {
  SDL_UpdateWindowSurfaceRects(parts.window, rects.data(), int(rects.size()));
}

// Puts the changed rows on the window, or the whole page with black around it when the window
// needs all of it drawn (exposed, resized, a new surface). A page shrunk into a
// small window is drawn whole each time: rows shrunk one band at a time would not meet evenly.
static void showOnSurface(WindowParts& parts, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(parts.window);
  if (!surface) return;
  const PageLayout layout = pageLayoutIn(surface->w, surface->h);
  whole = whole || surface != parts.lastSurface || layout.scale == 0;
  parts.lastSurface = surface;
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (layout.width > 0 && layout.height > 0) {
      SDL_Rect from{0, 0, screenWidth, screenHeight};
      SDL_Rect to{layout.left, layout.top, layout.width, layout.height};
      SDL_BlitScaled(parts.shownSurface, &from, surface, &to);
    }
    sendRects(parts, {{0, 0, surface->w, surface->h}});
    return;
  }
  std::vector<SDL_Rect>& rects = parts.rects;
  rects.clear();
  for (const PixelRows& rows : parts.changed) {
    blitRows(parts, surface, layout, rows);
    rects.push_back(placeOfRows(layout, rows));
  }
  if (!rects.empty()) sendRects(parts, rects);
}

static void showThroughRenderer(const WindowParts& parts) {
  SDL_UpdateTexture(parts.texture, nullptr, parts.shown.data(),
                    screenWidth * int(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(parts.renderer, 0, 0, 0, 255);
  SDL_RenderClear(parts.renderer);
  SDL_RenderCopy(parts.renderer, parts.texture, nullptr, nullptr);
  SDL_RenderPresent(parts.renderer);
}

static void render(SdlWindow& w, WindowParts& parts, bool whole) {
  if (parts.renderer)
    showThroughRenderer(parts);
  else
    showOnSurface(parts, whole);
  parts.changed.clear();
  noteFrameShown(w.link, w.copiedVersion);
}

// What the events handled in one wake-up call for.
struct PendingWork {
  bool copyPage = false;
  bool render = false;
  bool stop = false;
};

// Takes what the logic thread asked for since the last wake.
static void takeRequests(SdlWindow& w, WindowParts& parts, PendingWork& work) {
  WindowThread& link = w.link;
  if (link.stop.load()) work.stop = true;
  if (link.repaint.exchange(false)) work.copyPage = true;  // a later change asks anew
  if (link.beep.exchange(false)) soundBeep(w.sound);
  if (link.caption.exchange(false)) {
    std::lock_guard<std::mutex> lock(link.captionLock);
    SDL_SetWindowTitle(parts.window, utf8Caption(link.pendingCaption).c_str());
  }
}

// The keys of one event; kept from event to event, so that a key allocates nothing.
struct EventKeys {
  SdlKeyState state;
  std::vector<Key> keys;
};

// Keys go to the logic from inside SDL's pump, as it takes each from the display: the rest of
// the pump (its flush, the reads that find nothing more) then runs while the logic works. Only
// the window thread's pump adds key events, so the state needs no lock.
static int queueKeysAsTaken(void* data, SDL_Event* event) {
  if (event->type != SDL_KEYDOWN && event->type != SDL_TEXTINPUT) return 0;
  EventKeys& keys = *static_cast<EventKeys*>(data);
  keysFromEvent(*event, keys.state, keys.keys);
  for (const Key& key : keys.keys) queueKey(key);
  return 0;
}

static void handleEvent(const SDL_Event& event, PendingWork& work) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      // The close button is a key for the logic to act on; the window stays.
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) queueKey(keyClose);
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SHOWN ||
          event.window.event == SDL_WINDOWEVENT_RESTORED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        work.render = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      work.render = true;
      break;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
      break;  // queued as SDL took them from the display (queueKeysAsTaken)
    default:
      break;  // SDL_QUIT is ignored: only the close key may end the program
  }
}

// Handles every event the display has sent.
static void drainEvents(PendingWork& work) {
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
    handleEvent(event, work);
}

// SDL waits; the logic thread's wake-ups come as SDL events.
static void waitForSdlEvent(PendingWork& work) {
  SDL_Event event;
  if (!SDL_WaitEvent(&event)) {
    SDL_Delay(10);  // an error here must not turn into a busy loop
    return;
  }
  handleEvent(event, work);
}

static void serviceWindow(SdlWindow& w, WindowParts& parts) {
  EventKeys keys;
  SDL_AddEventWatch(queueKeysAsTaken, &keys);
  PendingWork work;
  work.copyPage = true;
  for (;;) {
    takeRequests(w, parts, work);
    if (work.stop) break;
    if (work.copyPage) copyVisiblePage(w, parts);
    if (work.copyPage || work.render) render(w, parts, work.render);
    if (w.firstPageReport == FirstPageReport::due) reportFirstPageShown(w.firstPageReport);
    work = PendingWork();
    drainEvents(work);
    if (work.copyPage || work.render) continue;
    waitForSdlEvent(work);
  }
  SDL_DelEventWatch(queueKeysAsTaken, &keys);
}

// SDL's drivers that draw nowhere, which SDL falls back on without a display, and its X driver,
// whose window surface is shared with the server through a segment any local user may attach
// (mode 0777): X displays have a window of their own.
static bool notOurs(const char* driver) {
  return !driver || SDL_strcasecmp(driver, "offscreen") == 0 ||
         SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "evdev") == 0 ||
         SDL_strcasecmp(driver, "x11") == 0;
}

// The drivers that can show a window, in SDL's order. Wayland only where a compositor is named:
// probing it without one prints an error on the console.
static std::string windowDrivers() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (notOurs(name)) continue;
    if (SDL_strcasecmp(name, "wayland") == 0 && !SDL_getenv("WAYLAND_DISPLAY")) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

// True when a driver that shows a window, not on X, is running; an SDL_VIDEODRIVER setting
// still wins unless it names one of those.
static bool initVideo() {
  std::string drivers = windowDrivers();
  if (drivers.empty()) return false;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  if (!notOurs(SDL_GetCurrentVideoDriver())) return true;
  SDL_Quit();
  return false;
}

static void runWindow(WindowThread& link, void* context, const std::string& title) {
  SdlWindow& w = *static_cast<SdlWindow*>(context);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C in the console still ends it
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // rows to the surface, not whole pages
  if (!initVideo()) {
    reportWindowStart(link, WindowStart::failed);
    return;
  }
  WindowParts parts;
  w.wakeEventType = SDL_RegisterEvents(1);
  if (w.wakeEventType == Uint32(-1) ||
      !createParts(parts, title, w.openingFullscreen, w.openingScale) || !chooseDrawing(parts)) {
    destroyParts(parts);
    SDL_Quit();
    reportWindowStart(link, WindowStart::failed);
    return;
  }
  SDL_StartTextInput();
  w.firstPageReport = firstPageReportAsked();
  reportWindowStart(link, WindowStart::started);
  serviceWindow(w, parts);
  closeBeepTone(w.sound);
  destroyParts(parts);
  SDL_Quit();
}

bool SdlWindow::open(const std::string& title, bool fullscreen) {
  close();
  link.wake = wakeWindow;
  link.wakeContext = this;
  openingFullscreen = fullscreen;
  return startWindowThread(link, title, runWindow, this);
}

void SdlWindow::close() {
  stopWindowThread(link);
}

void SdlWindow::setCaption(const std::string& title) {
  requestCaption(link, title);
}

// Called with the screen lock held: only flags the change and wakes the window thread.
void SdlWindow::present() {
  requestRepaint(link);
}

void SdlWindow::beep() {
  requestBeep(link);
}

WindowBackend* sdlWindowBackend() {
  return &theWindow();
}
