// bakeUI: wires the SDL window to the logic.
#include <cstdio>

#include "app/command_loop.h"
#include "app/startup.h"
#include "platform/text_screen.h"
#include "platform/window_sdl.h"

int main() {
  useWindowBackend(sdlWindowBackend());
  // Running blind would leave the user with no way to see or end the program.
  if (!startUp()) {
    std::fputs("bakeUI: cannot open a window: no display available\n", stderr);
    return 1;
  }
  const int status = runCommandLoop();
  closeScreen();
  return status;
}
