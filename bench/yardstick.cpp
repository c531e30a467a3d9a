// bakeui_yardstick: the least a piece of bakeUI's work could cost on this machine, as a process
// of its own, for bench/compare to time beside bakeUI's:
//   bakeui_yardstick spawn-loop PROGRAM MAP...  posix_spawn PROGRAM MAP data for each map in
//                                             turn, waiting for each; prints the milliseconds
//   bakeui_yardstick window                   opens an 800 x 600 SDL window as bakeUI does and
//                                             shows one black frame; prints on stderr the
//                                             wall-clock time it was shown, as bakeUI reports
//                                             its first page
//   bakeui_yardstick split-window             the least a key costs in bakeUI's shape: an SDL
//                                             window thread that hands each key press to a
//                                             second thread, which redraws two text rows and
//                                             wakes it to show them with SDL's own put
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

static int spawnLoop(int count, char** args) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 1; i < count; ++i) {
    char data[] = "data";
    char* argv[] = {args[0], args[i], data, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, argv, environ) != 0) return 1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("%.3f\n", took.count());
  return 0;
}

static int bareWindow() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("yardstick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        800, 600, SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (renderer == nullptr) return 1;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::fprintf(stderr, "yardstick: first page shown at %lld.%06ld\n",
               static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
  SDL_Event event;
  while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
  }
  SDL_Quit();
  return 0;
}

// What the two threads of the split window share.
struct SplitPage {
  static constexpr int width = 800, rowHeight = 16;
  std::mutex lock;
  std::condition_variable keyCame;
  int keys = 0;
  int selected = 8;  // the text row drawn selected
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(width) * 600);
  int wakeFd = eventfd(0, EFD_CLOEXEC);
};

// The logic side: for each key, the selection leaves one row for the next.
static void redrawRows(SplitPage& page) {
  for (;;) {
    std::unique_lock<std::mutex> hold(page.lock);
    page.keyCame.wait(hold, [&] { return page.keys > 0; });
    --page.keys;
    const int next = page.selected == 8 ? 9 : 8;
    uint32_t* left = &page.pixels[size_t(page.selected) * SplitPage::rowHeight * SplitPage::width];
    uint32_t* entered = &page.pixels[size_t(next) * SplitPage::rowHeight * SplitPage::width];
    std::fill(left, left + SplitPage::rowHeight * SplitPage::width, 0xff000000u);
    std::fill(entered, entered + SplitPage::rowHeight * SplitPage::width, 0xff0000aau);
    page.selected = next;
    hold.unlock();
    const uint64_t one = 1;
    if (write(page.wakeFd, &one, sizeof one) < 0) return;
  }
}

static void showRows(SplitPage& page, SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || surface->w < SplitPage::width) return;
  const int first = 8 * SplitPage::rowHeight, count = 2 * SplitPage::rowHeight;
  {
    std::lock_guard<std::mutex> hold(page.lock);
    for (int y = first; y < first + count; ++y)
      std::memcpy(static_cast<char*>(surface->pixels) + size_t(y) * surface->pitch,
                  &page.pixels[size_t(y) * SplitPage::width], SplitPage::width * 4);
  }
  const SDL_Rect rows{0, first, SplitPage::width, count};
  SDL_UpdateWindowSurfaceRects(window, &rows, 1);
}

static int splitWindow() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("SDL split yardstick", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 800, 600, SDL_WINDOW_SHOWN);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 1;
  // Never destroyed: the drawing thread waits on it until the process ends.
  SplitPage& page = *new SplitPage;
  if (page.wakeFd < 0) return 1;
  // Signals go to the window thread, whose wait they end: SDL turns them into its quit event.
  sigset_t signals, before;
  sigfillset(&signals);
  pthread_sigmask(SIG_BLOCK, &signals, &before);
  std::thread(redrawRows, std::ref(page)).detach();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  SDL_StartTextInput();
  pollfd fds[2] = {{page.wakeFd, POLLIN, 0}, {ConnectionNumber(info.info.x11.display), POLLIN, 0}};
  for (;;) {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      if (event.type == SDL_QUIT) return 0;
      if (event.type != SDL_KEYDOWN) continue;
      {
        std::lock_guard<std::mutex> hold(page.lock);
        ++page.keys;
      }
      page.keyCame.notify_one();
    }
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return 1;
    if (!(fds[0].revents & POLLIN)) continue;
    uint64_t count;
    if (read(page.wakeFd, &count, sizeof count) < 0) return 1;
    showRows(page, window);
  }
}

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "spawn-loop" && argc >= 3) return spawnLoop(argc - 2, argv + 2);
  if (command == "window" && argc == 2) return bareWindow();
  if (command == "split-window" && argc == 2) return splitWindow();
  std::fputs("usage: bakeui_yardstick spawn-loop PROGRAM MAP... | window | split-window\n", stderr);
  return 2;
}
