#include "backends/x11/window_frame.h"

#include <algorithm>

bool resizeFrame(WindowFrame& frame, int width, int height) {
  if (frame.width == width && frame.height == height) return false;
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(size_t(width) * size_t(height), colorBlack);
  return true;
}

// Each page pixel repeated, never smoothed, so that the glyphs stay crisp at any factor.
static void scaleRow(const uint32_t* from, uint32_t* to, int scale) {
  if (scale == 1) {
    std::copy_n(from, screenWidth, to);
    return;
  }
  for (int x = 0; x < screenWidth; ++x) to = std::fill_n(to, scale, from[x]);
}

FrameRect drawPageRows(WindowFrame& frame, const std::vector<uint32_t>& page,
                       const PageLayout& layout, PixelRows rows) {
  const int scale = layout.scale;
  for (int y = rows.first; y < rows.first + rows.count; ++y) {
    const uint32_t* from = page.data() + size_t(y) * screenWidth;
    uint32_t* first =
        frame.pixels.data() + size_t(layout.top + y * scale) * frame.width + size_t(layout.left);
    scaleRow(from, first, scale);
    for (int copy = 1; copy < scale; ++copy)
      std::copy_n(first, layout.width, first + size_t(copy) * frame.width);
  }
  return {layout.left, layout.top + rows.first * scale, layout.width, rows.count * scale};
}

// The page pixel under the centre of a window pixel, of count across the page's size.
static size_t nearest(int at, int count, int size) {
  return (size_t(at) * 2 + 1) * size_t(size) / (size_t(count) * 2);
}

// A page shrunk into a window smaller than it: the nearest page pixel for each window pixel.
static void drawShrunk(WindowFrame& frame, const std::vector<uint32_t>& page,
                       const PageLayout& layout) {
  for (int y = 0; y < layout.height; ++y) {
    const uint32_t* from =
        page.data() + nearest(y, layout.height, screenHeight) * size_t(screenWidth);
    uint32_t* to = frame.pixels.data() + size_t(layout.top + y) * frame.width + layout.left;
    for (int x = 0; x < layout.width; ++x) to[x] = from[nearest(x, layout.width, screenWidth)];
  }
}

FrameRect drawWholePage(WindowFrame& frame, const std::vector<uint32_t>& page,
                        const PageLayout& layout) {
  std::fill(frame.pixels.begin(), frame.pixels.end(), colorBlack);
  if (layout.width > 0 && layout.height > 0) {
    if (layout.scale == 0)
      drawShrunk(frame, page, layout);
    else
      drawPageRows(frame, page, layout, {0, screenHeight});
  }
  return {0, 0, frame.width, frame.height};
}
