// The real window: SDL serviced by a thread of its own, which repaints the visible page when it
// changes or is exposed, and queues key presses and the close button while the logic is busy.
#pragma once
#include "platform/window_backend.h"

WindowBackend* sdlWindowBackend();

// The window opens at scale x 800 by scale x 600 (smaller when the display is smaller); call
// before the screen is opened.
void setSdlWindowScale(int scale);
