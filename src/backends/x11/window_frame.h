// The window's pixels as bakeUI draws them before they go to the display: the page centred in
// a window of any size at the largest whole factor that fits, black around it, or shrunk into a
// window smaller than the page.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/screen/shown_page.h"

struct WindowFrame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width x height, row by row, as 0xAARRGGBB
};

// A rectangle of the window, in its pixels.
struct FrameRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Sizes the frame to the window; false when it already had that size (and keeps its pixels).
bool resizeFrame(WindowFrame& frame, int width, int height);
// Draws the whole page (800 x 600 pixels) into the frame, black around it; the window's rect.
FrameRect drawWholePage(WindowFrame& frame, const std::vector<uint32_t>& page,
                        const PageLayout& layout);
// Draws the page's pixel rows into the frame at a whole factor; the rect they cover.
FrameRect drawPageRows(WindowFrame& frame, const std::vector<uint32_t>& page,
                       const PageLayout& layout, PixelRows rows);
