// bakeui_yardstick: the least a piece of bakeUI's work could cost on this machine, as a process
// of its own, for bench/compare to time beside bakeUI's:
//   bakeui_yardstick spawn-loop PROGRAM MAP...  posix_spawn PROGRAM MAP data for each map in
//                                             turn, waiting for each; prints the milliseconds
//   bakeui_yardstick window                   opens an 800 x 600 SDL window as bakeUI does and
//                                             shows one black frame; prints on stderr the
//                                             wall-clock time it was shown, as bakeUI reports
//                                             its first page
#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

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

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "spawn-loop" && argc >= 3) return spawnLoop(argc - 2, argv + 2);
  if (command == "window" && argc == 2) return bareWindow();
  std::fputs("usage: bakeui_yardstick spawn-loop PROGRAM MAP... | window\n", stderr);
  return 2;
}
