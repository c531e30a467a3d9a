// The window's icon on X at every size the installed icons have, for window managers and task
// bars to pick the one they show.
#pragma once
#include <X11/Xlib.h>

void offerIconSizes(Display* display, Window window);
