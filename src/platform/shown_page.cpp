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
    if (!bands.empty() && y - (bands.back().first + bands.back().count) < cellHeight) {
      bands.back().count = y + 1 - bands.back().first;
    } else {
      bands.push_back({y, 1});
    }
  }
  return bands;
}

PageLayout pageLayoutIn(int width, int height) {
  PageLayout layout;
  layout.scale = std::max(1, std::min(width / screenWidth, height / screenHeight));
  layout.left = (width - layout.scale * screenWidth) / 2;
  layout.top = (height - layout.scale * screenHeight) / 2;
  return layout;
}
