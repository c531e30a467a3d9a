// bakeUI: wires the SDL window to the logic.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_loop.h"
#include "app/startup.h"
#include "platform/sdl_window.h"
#include "platform/text_screen.h"

// Without a display SDL falls back to drivers that draw into memory, which nobody can see.
static bool windowIsVisible() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
         std::strcmp(driver, "dummy") != 0;
}

// Wayland is tried only where one is announced: its client library complains on stderr.
static void chooseVideoDrivers() {
  if (std::getenv("WAYLAND_DISPLAY") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
}

int main() {
  chooseVideoDrivers();
  useWindowBackend(sdlWindowBackend());
  // Running blind would leave the user with no way to see or end the program.
  const bool opened = startUp();
  if (!opened || !windowIsVisible()) {
    if (opened) closeScreen();
    std::fputs("bakeUI: cannot open a window: no display available\n", stderr);
    return 1;
  }
  const int status = runCommandLoop();
  closeScreen();
  return status;
}
