// The real window: SDL serviced by a thread of its own, which repaints the visible page when it
// changes or is exposed, and queues key presses and the close button while the logic is busy.
#pragma once
#include <chrono>
#include <cstdint>

#include "platform/screen/window_backend.h"

WindowBackend* sdlWindowBackend();

// The window opens at scale x 800 by scale x 600 (smaller when the display is smaller); call
// before the screen is opened.
void setSdlWindowScale(int scale);

// The last page the window thread put on the display: the screen's shownVersion it copied and
// when SDL's present of it returned (benchmarks time a key to it).
struct SdlFrameShown {
  uint64_t version = 0;
  std::chrono::steady_clock::time_point at;
};
SdlFrameShown lastSdlFrameShown();
