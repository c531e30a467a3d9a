/*
 * Works out which pixel rows of a new page must be sent to the display and where the page lies in
 * the window. The caller's shown buffer carries the state between calls: rows are compared with it
 * and copied into it as they are reported. The layout depends on the window size alone.
 */
#include "platform/shown_page.h"

#include <algorithm>
#include <cstring>

#include "platform/text_screen.h"

std::vector<PixelRows> takeChangedRows(const std::vector<uint32_t>& page,
                                       std::vector<uint32_t>& shown) {
  const size_t pagePixels = size_t(screenWidth) * screenHeight;
  const size_t rowBytes = screenWidth * sizeof(uint32_t);
  if (shown.size() != pagePixels) shown.assign(pagePixels, ~uint32_t(0));  // differs from any page
  static const std::vector<uint32_t> blackRow(screenWidth, 0);
  std::vector<PixelRows> bands;
  for (int y = 0; y < screenHeight; ++y) {
    const uint32_t* row =
        page.size() == pagePixels ? page.data() + size_t(y) * screenWidth : blackRow.data();
    uint32_t* target = shown.data() + size_t(y) * screenWidth;
    if (std::memcmp(row, target, rowBytes) == 0) continue;
    std::memcpy(target, row, rowBytes);
    // A band of first 10 and count 2 ends before row 12; if row 15 changed, the gap is 3, and
    // joining makes count 6, unchanged rows 12 to 14 included.
    if (!bands.empty() && y - (bands.back().first + bands.back().count) < cellHeight) {
      bands.back().count = y + 1 - bands.back().first;
    } else {
      bands.push_back({y, 1});
    }
  }
  return bands;
}

PageLayout pageLayoutIn(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  PageLayout layout;
  layout.scale = std::min(width / screenWidth, height / screenHeight);
  if (layout.scale > 0) {
    layout.width = layout.scale * screenWidth;
    layout.height = layout.scale * screenHeight;
  } else if (int64_t(width) * screenHeight <= int64_t(height) * screenWidth) {
    layout.width = width;
    layout.height = int(int64_t(width) * screenHeight / screenWidth);
  } else {
    layout.height = height;
    layout.width = int(int64_t(height) * screenWidth / screenHeight);
  }
  layout.left = (width - layout.width) / 2;
  layout.top = (height - layout.height) / 2;
  return layout;
}
