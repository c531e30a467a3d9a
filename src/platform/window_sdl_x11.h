// What the SDL window needs of X itself, kept apart so that X's macros stay out of the rest.
#pragma once

// Keeps Xlib from ending the process over the one harmless error of a closing window. Call
// before SDL starts its X driver, which keeps the handler found then and passes errors on to
// it; does nothing without a display or libX11.
void tolerateLateWakeErrors();
