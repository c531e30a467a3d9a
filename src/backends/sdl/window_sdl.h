// The SDL window, for displays that are not X: SDL serviced by a thread of its own, which
// repaints the visible page when it changes or is exposed, and queues key presses and the close
// button while the logic is busy. It never opens on X, whose own window shares its pixels with
// the server privately: SDL's put there goes through a segment any local user may attach.
#pragma once
#include "platform/screen/window_backend.h"

WindowBackend* sdlWindowBackend();

// The window opens at scale x 800 by scale x 600 (smaller when the display is smaller); call
// before the screen is opened.
void setSdlWindowScale(int scale);
