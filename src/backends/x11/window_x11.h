// The window on X displays, with Xlib alone: a thread of its own owns the connection, repaints
// the visible page when it changes or is exposed, and queues key presses and the close button
// while the logic is busy. The pixels reach the server through a segment only bakeUI's user may
// attach, and neither a key nor a repaint waits for the server.
#pragma once
#include "platform/screen/window_backend.h"

WindowBackend* x11WindowBackend();

// The window opens at scale x 800 by scale x 600 (smaller when the display is smaller); call
// before the screen is opened.
void setX11WindowScale(int scale);
