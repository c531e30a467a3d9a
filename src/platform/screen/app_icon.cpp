/*
 * Paints the icon by looking up one glyph bit for each pixel, so a glyph pixel becomes a square of
 * scale x scale. The inked rows of both letters are measured together, then shifted to the middle.
 * The size must pass appIconSizeValid first: below cellHeight the scale would be 0, and it is a
 * divisor.
 */
#include "platform/screen/app_icon.h"

#include "platform/screen/font.h"
#include "platform/screen/text_screen.h"

static const char* const iconText = "bU";

static bool inked(int x, int y) {
  const unsigned char byte = uint8_t(iconText[x / cellWidth]);
  return fontGlyphs[byte][y] & (0x80 >> (x % cellWidth));
}

static bool rowInked(int y) {
  for (int x = 0; x < cellWidth * 2; ++x) {
    if (inked(x, y)) return true;
  }
  return false;
}

bool appIconSizeValid(int size) {
  return size >= cellHeight && size % cellHeight == 0 && size <= 1024;
}

// The letters centred from top to bottom.
std::vector<uint32_t> appIconPixels(int size) {
  const int scale = size / cellHeight;
  int top = 0, bottom = cellHeight - 1;
  while (top < bottom && !rowInked(top)) ++top;
  while (bottom > top && !rowInked(bottom)) --bottom;
  // With 16 rows and ink on rows 2 to 11, this is (16 - 10) / 2 - 2 = 1: the ink moves down to
  // rows 3 to 12.
  const int shift = (cellHeight - (bottom - top + 1)) / 2 - top;  // in glyph rows
  std::vector<uint32_t> pixels;
  pixels.reserve(size_t(size) * size);
  for (int y = 0; y < size; ++y) {
    const int glyphRow = y / scale - shift;
    const bool inside = glyphRow >= 0 && glyphRow < cellHeight;
    for (int x = 0; x < size; ++x) {
      const Color color = inside && inked(x / scale, glyphRow) ? colorCyan : colorBlack;
      pixels.push_back(0xFF000000u | color);
    }
  }
  return pixels;
}
