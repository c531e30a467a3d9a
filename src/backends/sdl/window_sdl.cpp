// The SDL window backend. Every SDL call but SDL_PushEvent happens on the window thread; the
// logic thread only sets request flags and wakes it.
#include "backends/sdl/window_sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>  // ConnectionNumber, a field of the display: libX11 is SDL's, found at run time
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "backends/sdl/library_function.h"
#include "backends/sdl/sdl_keys.h"
#include "backends/sdl/x_icon.h"
#include "backends/sdl/x_put.h"
#include "platform/process/clean_end.h"
#include "platform/screen/app_icon.h"
#include "platform/screen/cp437.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/shown_page.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/utf8_cells.h"

// What the logic thread asks of the window thread: flags it sets before it wakes the window
// thread, which takes them all at each wake.
struct WindowRequests {
  std::atomic<bool> repaint{false};  // set until the window thread takes the page
  std::atomic<bool> caption{false};
  std::atomic<bool> beep{false};
  std::atomic<bool> stop{false};
};
static constexpr uint64_t noVersion = ~uint64_t(0);

// Sound is opened at the first beep: most runs never beep, and opening it costs start-up time
// and a hot-plug thread. Window thread only.
struct WindowSound {
  SDL_AudioDeviceID device = 0;
  bool tried = false;
  std::vector<int16_t> samples;
};

enum StartState { starting, started, failed };

// Opt-in for bench/compare: BAKEUI_REPORT_FIRST_PAGE=1 prints, on stderr, the wall-clock time
// at which the first page with anything drawn on it reached the display.
enum FirstPageReport { reportOff, reportAwaited, reportDue, reportDone };

struct SdlWindow : WindowBackend {
  bool open(const std::string& title, bool fullscreen) override;
  void close() override;
  void setCaption(const std::string& title) override;
  void present() override;
  void beep() override;

  std::thread thread;
  std::atomic<bool> running{false};
  WindowRequests requests;
  std::atomic<uint64_t> postedVersion{noVersion};  // the page version a repaint will show

  // On X the window thread waits in poll() on the display's connection and on wakeFd, which
  // the logic thread writes; a key then costs no trip through the X server to wake it. Any
  // other display gets SDL events of wakeEventType instead. Both are set before running.
  int wakeFd = -1;
  std::atomic<bool> wakesThroughFd{false};
  Uint32 wakeEventType = 0;

  std::mutex captionLock;
  std::string pendingCaption;

  WindowSound sound;

  // The outcome of opening, handed from the window thread to open().
  std::mutex startLock;
  std::condition_variable startSignal;
  StartState startState = starting;

  int openingScale = 1;  // set before open, read by the window thread it starts
  FirstPageReport firstPageReport = reportOff;  // window thread only

  // Written by the window thread after each present, read by benchmarks on theirs.
  std::mutex frameLock;
  SdlFrameShown frameShown;
  uint64_t copiedVersion = 0;  // window thread only
};

// The one window the program has.
static SdlWindow& theWindow() {
  static SdlWindow window;
  return window;
}

constexpr int beepHz = 1000;
constexpr int beepMs = 250;
constexpr int audioRate = 44100;

// Window captions are UTF-8: a title's UTF-8 characters pass as they are, any other byte is
// taken as the code page 437 character the screen shows for it.
static std::string utf8Caption(const std::string& title) {
  std::string text;
  for (size_t pos = 0; pos < title.size();) {
    const TextCell cell = cellAt(title, pos);
    if (cell.multibyte) {
      text.append(title, pos, cell.size);
    } else {
      const char32_t c = cp437Unicode[static_cast<unsigned char>(title[pos])];
      text += utf8Of(c == 0 ? U' ' : c);
    }
    pos += cell.size;
  }
  return text;
}

static void reportStart(SdlWindow& w, StartState state) {
  std::lock_guard<std::mutex> lock(w.startLock);
  w.startState = state;
  w.startSignal.notify_all();
}

static void wakeWindow(SdlWindow& w) {
  if (w.wakesThroughFd.load()) {
    const uint64_t one = 1;
    // Full only if never read.
    [[maybe_unused]] ssize_t written = write(w.wakeFd, &one, sizeof one);
    return;
  }
  SDL_Event event{};
  event.type = w.wakeEventType;
  SDL_PushEvent(&event);
}

// The page goes onto a surface, only the rows that changed: on X one of bakeUI's own, put by
// bakeUI alone, elsewhere the window's own; a display whose driver gives a window no surface
// gets the whole page through a renderer instead.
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
  SDL_Surface* ownSurface = nullptr;   // on X: the window's pixels, the window's size
  SDL_Renderer* renderer = nullptr;    // no window surface only
  SDL_Texture* texture = nullptr;
  XPutter put;               // on X only
  bool displayRead = false;  // the last put read in what the display had sent
};

static void destroyParts(WindowParts& parts) {
  releaseXPutter(parts.put);
  if (parts.texture) SDL_DestroyTexture(parts.texture);
  if (parts.renderer) SDL_DestroyRenderer(parts.renderer);
  if (parts.shownSurface) SDL_FreeSurface(parts.shownSurface);
  if (parts.ownSurface) SDL_FreeSurface(parts.ownSurface);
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

// The installed icon's picture, for window managers and task bars; SDL copies the pixels. On X
// every size is offered once the window is there.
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

// On X the page reaches the window through bakeUI's own put alone: SDL's window surface would
// share its pixels with the server through a segment any local user may attach (mode 0777).
static bool chooseDrawing(WindowParts& parts) {
  if (putsArgbSurfaces(parts.put) || SDL_GetWindowSurface(parts.window)) return true;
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

extern "C" void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib reports a missing sound card on stderr, the console the compiler prints to; SDL
// loads the same library, so its handler can be silenced beforehand.
static void silenceAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler) setHandler(ignoreAlsaError);
}

static void openAudio(WindowSound& sound) {
  silenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = audioRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) return;
  const int count = audioRate * beepMs / 1000;
  const int fade = audioRate / 500;  // 2 ms ramps keep the tone from clicking
  sound.samples.resize(count);
  for (int i = 0; i < count; ++i) {
    double ramp = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
    sound.samples[i] =
        int16_t(8000 * ramp * std::sin(2 * std::numbers::pi * beepHz * i / audioRate));
  }
  SDL_PauseAudioDevice(device, 0);
  sound.device = device;
}

static void closeAudio(WindowSound& sound) {
  if (sound.device) SDL_CloseAudioDevice(sound.device);
  sound.device = 0;
  sound.tried = false;
}

static void soundBeep(WindowSound& sound) {
  if (!sound.tried) {
    sound.tried = true;
    openAudio(sound);
  }
  if (sound.device == 0) return;
  const Uint32 bytes = Uint32(sound.samples.size() * sizeof(int16_t));
  // Beeps in quick succession do not pile up behind one another.
  if (SDL_GetQueuedAudioSize(sound.device) > bytes / 4) return;
  SDL_QueueAudio(sound.device, sound.samples.data(), bytes);
}

static bool hasInk(const std::vector<uint32_t>& page) {
  return std::any_of(page.begin(), page.end(), [](uint32_t pixel) { return pixel != colorBlack; });
}

static void reportFirstPageShown(FirstPageReport& firstPageReport) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::fprintf(stderr, "bakeUI: first page shown at %lld.%06ld\n",
               static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
  firstPageReport = reportDone;
}

SdlFrameShown lastSdlFrameShown() {
  SdlWindow& w = theWindow();
  std::lock_guard<std::mutex> lock(w.frameLock);
  return w.frameShown;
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
  if (w.firstPageReport == reportAwaited && hasInk(parts.shown)) w.firstPageReport = reportDue;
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

// The surface to draw on: bakeUI's own where its put takes it, made anew at the window's size
// (and so drawn whole) when that changes; otherwise the window's.
static SDL_Surface* drawingSurface(WindowParts& parts) {
  if (!putsArgbSurfaces(parts.put)) return SDL_GetWindowSurface(parts.window);
  int width = 0, height = 0;
  SDL_GetWindowSize(parts.window, &width, &height);
  SDL_Surface*& own = parts.ownSurface;
  if (own && own->w == width && own->h == height) return own;
  if (own) SDL_FreeSurface(own);
  parts.lastSurface = nullptr;  // a new one may have the old one's address
  own = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  return own;
}

static void sendRects(WindowParts& parts, SDL_Surface* surface,
                      const std::vector<SDL_Rect>& rects) {
  parts.displayRead = putRects(parts.put, surface, rects);
  if (parts.displayRead || surface == parts.ownSurface) return;
  SDL_UpdateWindowSurfaceRects(parts.window, rects.data(), int(rects.size()));
}

// Puts the changed rows on the window, or the whole page with black around it when the window
// needs all of it drawn (exposed, resized, a surface of its own made anew). A page shrunk into a
// small window is drawn whole each time: rows shrunk one band at a time would not meet evenly.
static void showOnSurface(WindowParts& parts, bool whole) {
  SDL_Surface* surface = drawingSurface(parts);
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
    sendRects(parts, surface, {{0, 0, surface->w, surface->h}});
    return;
  }
  std::vector<SDL_Rect>& rects = parts.rects;
  rects.clear();
  for (const PixelRows& rows : parts.changed) {
    blitRows(parts, surface, layout, rows);
    rects.push_back(placeOfRows(layout, rows));
  }
  if (!rects.empty()) sendRects(parts, surface, rects);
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
  std::lock_guard<std::mutex> lock(w.frameLock);
  w.frameShown = SdlFrameShown{w.copiedVersion, std::chrono::steady_clock::now()};
}

// What the events handled in one wake-up call for.
struct PendingWork {
  bool copyPage = false;
  bool render = false;
  bool stop = false;
};

// Takes what the logic thread asked for since the last wake.
static void takeRequests(SdlWindow& w, WindowParts& parts, PendingWork& work) {
  if (w.requests.stop.load()) work.stop = true;
  if (w.requests.repaint.exchange(false)) work.copyPage = true;  // a later change asks anew
  if (w.requests.beep.exchange(false)) soundBeep(w.sound);
  if (w.requests.caption.exchange(false)) {
    std::lock_guard<std::mutex> lock(w.captionLock);
    SDL_SetWindowTitle(parts.window, utf8Caption(w.pendingCaption).c_str());
  }
}

// The keys of one event; kept from event to event, so that a key allocates nothing.
struct EventKeys {
  SdlKeyState state;
  std::vector<Key> keys;
  bool queued = false;  // by the pump of this round: the logic's repaint for it is due
};

// Keys go to the logic from inside SDL's pump, as it takes each from the display: the rest of
// the pump (its flush, the reads that find nothing more) then runs while the logic works. Only
// the window thread's pump adds key events, so the state needs no lock.
static int queueKeysAsTaken(void* data, SDL_Event* event) {
  if (event->type != SDL_KEYDOWN && event->type != SDL_TEXTINPUT) return 0;
  EventKeys& keys = *static_cast<EventKeys*>(data);
  keysFromEvent(*event, keys.state, keys.keys);
  for (const Key& key : keys.keys) queueKey(key);
  if (!keys.keys.empty()) keys.queued = true;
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

// The X display of SDL's window, when it is on one: the window thread then waits on the
// connection itself, and asks SDL to read the display only when it has something.
struct XDisplay {
  Display* display = nullptr;
  Window window = 0;
  int fd = -1;
  int (*queued)(Display*, int) = nullptr;    // XEventsQueued
  int (*peek)(Display*, XEvent*) = nullptr;  // XPeekEvent
  int (*next)(Display*, XEvent*) = nullptr;  // XNextEvent
  Atom userTime = None;                      // _NET_WM_USER_TIME
  XPutter put;
};

static XDisplay xDisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY);  // SDL's own copy, kept loaded as SDL keeps it
  if (!x11) return {};
  XDisplay x;
  x.display = info.info.x11.display;
  x.window = info.info.x11.window;
  x.fd = ConnectionNumber(x.display);
  Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
  if (!foundIn(x11, x.queued, "XEventsQueued") || !foundIn(x11, x.peek, "XPeekEvent") ||
      !foundIn(x11, x.next, "XNextEvent") || !foundIn(x11, internAtom, "XInternAtom"))
    return {};
  x.userTime = internAtom(x.display, "_NET_WM_USER_TIME", False);
  x.put = xPutterOf(x.display, x.window);
  return x;
}

// SDL marks the window with the time of every key press; the display's word that the mark
// changed means nothing to SDL, and taken out here it costs no pump of its own.
static bool isUserTimeEcho(const XDisplay& x, const XEvent& event) {
  return event.type == PropertyNotify && event.xproperty.window == x.window &&
         event.xproperty.atom == x.userTime;
}

// Whether the display has events SDL has not seen: rendering waits for the display and takes
// in what came meanwhile, where poll() no longer sees it. One read, where a pump makes several;
// none after a put of our own, whose flush has just read.
static bool displayHasPending(const XDisplay& x, WindowParts& parts) {
  int mode = parts.displayRead ? QueuedAlready : QueuedAfterFlush;
  parts.displayRead = false;
  XEvent event;
  for (; x.queued(x.display, mode) > 0; mode = QueuedAlready) {
    x.peek(x.display, &event);  // the queue holds one: no read
    if (!isUserTimeEcho(x, event)) return true;
    x.next(x.display, &event);
  }
  return false;
}

// Handles every event SDL holds; pumping first, when the display may have some, since every
// pump asks it again.
static void drainEvents(bool pump, PendingWork& work) {
  if (pump) SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
    handleEvent(event, work);
}

// After a key the display is left unread until the logic's repaint comes, this long at most:
// SDL marks the window with the time of every key press, and the display's echo of that mark
// then comes in with the repaint instead of waking the thread once more. Only what comes after
// a key that shows nothing waits, and no longer than a frame.
constexpr int repaintDueMs = 10;

// Sleeps until the display or the logic thread has something, and says whether the display
// may have; an idle window costs no time.
static bool waitForDisplayOrWake(int wakeFd, const XDisplay& x, bool repaintDue) {
  pollfd fds[2] = {{wakeFd, POLLIN, 0}, {x.fd, POLLIN, 0}};
  const int ready = repaintDue ? poll(fds, 1, repaintDueMs) : poll(fds, 2, -1);
  if (ready <= 0) return true;  // a signal, or no repaint in time: look at everything again
  if (fds[0].revents & POLLIN) {
    uint64_t count;
    [[maybe_unused]] ssize_t got = read(wakeFd, &count, sizeof count);  // resets the count
  }
  return fds[1].revents != 0;
}

// Elsewhere SDL waits; the logic thread's wake-ups come as SDL events.
static void waitForSdlEvent(PendingWork& work) {
  SDL_Event event;
  if (!SDL_WaitEvent(&event)) {
    SDL_Delay(10);  // an error here must not turn into a busy loop
    return;
  }
  handleEvent(event, work);
}

static void serviceWindow(SdlWindow& w, WindowParts& parts, const XDisplay& x) {
  EventKeys keys;
  SDL_AddEventWatch(queueKeysAsTaken, &keys);
  PendingWork work;
  work.copyPage = true;
  bool displayHasEvents = true;
  for (;;) {
    takeRequests(w, parts, work);
    if (work.stop) break;
    if (work.copyPage) copyVisiblePage(w, parts);
    if (work.copyPage || work.render) render(w, parts, work.render);
    if (w.firstPageReport == reportDue) reportFirstPageShown(w.firstPageReport);  // waits for X
    work = PendingWork();
    keys.queued = false;
    drainEvents(x.fd < 0 || displayHasEvents || displayHasPending(x, parts), work);
    if (work.copyPage || work.render) {
      displayHasEvents = false;
      continue;
    }
    if (x.fd >= 0)
      displayHasEvents = waitForDisplayOrWake(w.wakeFd, x, keys.queued);
    else
      waitForSdlEvent(work);
  }
  SDL_DelEventWatch(queueKeysAsTaken, &keys);
}

// SDL's drivers that draw nowhere; left to itself SDL falls back on them without a display.
static bool showsNothing(const char* driver) {
  return !driver || SDL_strcasecmp(driver, "offscreen") == 0 ||
         SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "evdev") == 0;
}

// The drivers that can show a window, in SDL's order. Wayland only where a compositor is named:
// probing it without one prints an error on the console.
static std::string windowDrivers() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (showsNothing(name)) continue;
    if (SDL_strcasecmp(name, "wayland") == 0 && !SDL_getenv("WAYLAND_DISPLAY")) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

// True when a driver that shows a window is running; an SDL_VIDEODRIVER setting still wins.
static bool initVideo() {
  std::string drivers = windowDrivers();
  if (drivers.empty()) return false;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  if (!showsNothing(SDL_GetCurrentVideoDriver())) return true;
  SDL_Quit();
  return false;
}

static void runWindow(SdlWindow& w, std::string title, bool fullscreen) {
  pthread_setname_np(pthread_self(), "window");   // lets tests find it by name
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C in the console still ends it
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The window surface goes straight to X; left alone SDL would route it through OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!initVideo()) {
    reportStart(w, failed);
    return;
  }
  WindowParts parts;
  w.wakeEventType = SDL_RegisterEvents(1);
  if (w.wakeEventType == Uint32(-1) || w.wakeFd < 0 ||
      !createParts(parts, title, fullscreen, w.openingScale)) {
    destroyParts(parts);
    SDL_Quit();
    reportStart(w, failed);
    return;
  }
  const XDisplay x = xDisplayOf(parts.window);
  parts.put = x.put;
  if (x.display) offerIconSizes(x.display, x.window);
  if (!chooseDrawing(parts)) {
    destroyParts(parts);
    SDL_Quit();
    reportStart(w, failed);
    return;
  }
  w.wakesThroughFd.store(x.fd >= 0);
  SDL_StartTextInput();
  const char* report = std::getenv("BAKEUI_REPORT_FIRST_PAGE");
  w.firstPageReport = report && std::strcmp(report, "1") == 0 ? reportAwaited : reportOff;
  w.running.store(true);
  reportStart(w, started);
  serviceWindow(w, parts, x);
  w.running.store(false);
  w.wakesThroughFd.store(false);
  closeAudio(w.sound);
  destroyParts(parts);
  SDL_Quit();
}

bool SdlWindow::open(const std::string& title, bool fullscreen) {
  close();
  requests.stop.store(false);
  requests.repaint.store(false);
  requests.caption.store(false);
  requests.beep.store(false);
  postedVersion.store(noVersion);
  // Made once and kept: a wake written as a window closes must never reach a reused descriptor.
  if (wakeFd < 0) wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  {
    std::lock_guard<std::mutex> lock(captionLock);
    pendingCaption = title;
  }
  startState = starting;
  try {
    thread = std::thread(runWindow, std::ref(*this), title, fullscreen);
  } catch (const std::system_error& error) {
    endForWantOfThread("run the window", error);  // no page, no keys: nothing can go on
  }
  std::unique_lock<std::mutex> lock(startLock);
  startSignal.wait(lock, [this] { return startState != starting; });
  bool opened = startState == started;
  lock.unlock();
  if (!opened) thread.join();
  return opened;
}

void SdlWindow::close() {
  if (!thread.joinable()) return;
  requests.stop.store(true);
  running.store(false);
  wakeWindow(*this);
  thread.join();
}

void SdlWindow::setCaption(const std::string& title) {
  {
    std::lock_guard<std::mutex> lock(captionLock);
    pendingCaption = title;
  }
  if (!running.load()) return;
  requests.caption.store(true);
  wakeWindow(*this);
}

// Called with the screen lock held: only flags the change and wakes the window thread. A page
// shown again unchanged (the NOTICE screen redraws every 10 ms) wakes nothing.
void SdlWindow::present() {
  if (!running.load() || postedVersion.load() == screen.shownVersion) return;
  postedVersion.store(screen.shownVersion);
  // A repaint not yet taken copies the page as it is then, this version included.
  if (!requests.repaint.exchange(true)) wakeWindow(*this);
}

void SdlWindow::beep() {
  if (!running.load()) return;
  requests.beep.store(true);
  wakeWindow(*this);
}

WindowBackend* sdlWindowBackend() {
  return &theWindow();
}
