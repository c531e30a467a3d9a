/*
 * Reads text and colours back from page pixels by reducing a cell to a bitmap and looking that up
 * among the font's glyphs. matchCell does the work: it marks where the cell's first colour lies,
 * then tries that mask and its inverse, since either colour may be the ink. The row and colour
 * readers are built on it. The lookup table is built once from fontGlyphs and only read
 * afterwards.
 */
#include "testing/glyph_match.h"

#include <unordered_map>

#include "platform/screen/font.h"
#include "platform/screen/text_screen.h"

using GlyphMask = std::string;  // 16 bytes, one per pixel row, bit 7 leftmost, like fontGlyphs

// Lower is preferred: printable ASCII first, then the other bytes in order.
static int preference(int byte) {
  // Bytes 32 to 126 rank 0 to 94 and the rest start at 95 (byte 0) and end at 350 (byte 255), so
  // the two groups cannot overlap.
  return byte >= 32 && byte <= 126 ? byte - 32 : 95 + byte;
}

static const std::unordered_map<GlyphMask, int>& glyphsByMask() {
  static const std::unordered_map<GlyphMask, int> table = [] {
    std::unordered_map<GlyphMask, int> byMask;
    for (int byte = 0; byte < 256; ++byte) {
      GlyphMask mask(reinterpret_cast<const char*>(fontGlyphs[byte]), cellHeight);
      auto [slot, added] = byMask.emplace(mask, byte);
      // Several bytes can share one bitmap; the slot keeps the preferred byte, whatever order they
      // are met in.
      if (!added && preference(byte) < preference(slot->second)) slot->second = byte;
    }
    return byMask;
  }();
  return table;
}

static int glyphOfMask(const GlyphMask& mask) {
  const auto& table = glyphsByMask();
  auto found = table.find(mask);
  return found == table.end() ? -1 : found->second;
}

// matchCell computes a raw pointer from row and column, so both the exact page size and the ranges
// must hold first.
static bool validCell(const std::vector<uint32_t>& page, int row, int column) {
  return page.size() == size_t(screenWidth) * screenHeight && row >= 1 && row <= textRows &&
         column >= 1 && column <= textColumns;
}

CellMatch matchCell(const std::vector<uint32_t>& page, int row, int column) {
  CellMatch match;
  if (!validCell(page, row, column)) return match;
  // Row and column count from 1: row 2, column 3 starts at pixel 16 * 800 + 16 = 12816.
  const uint32_t* cell =
      page.data() + (row - 1) * cellHeight * screenWidth + (column - 1) * cellWidth;
  const uint32_t first = cell[0];
  bool haveSecond = false;
  uint32_t second = first;
  bool threeColors = false;
  GlyphMask firstMask(cellHeight, '\0');  // where the first colour is
  for (int y = 0; y < cellHeight; ++y) {
    const uint32_t* line = cell + y * screenWidth;
    unsigned bits = 0;
    for (int x = 0; x < cellWidth; ++x) {
      if (line[x] == first) {
        bits |= 0x80u >> x;
      } else if (!haveSecond) {
        haveSecond = true;
        second = line[x];
      } else if (line[x] != second) {
        threeColors = true;
      }
    }
    firstMask[y] = char(bits);
  }
  match.foreground = first;
  match.background = second;
  if (!haveSecond) {
    match.glyph = ' ';
    match.blank = true;
    return match;
  }
  // The glyph stays -1 here, while the first two colours found are still reported.
  if (threeColors) return match;
  // With exactly two colours, the inverse of the first colour's mask is the second colour's mask.
  GlyphMask secondMask = firstMask;
  for (char& bits : secondMask) bits = char(~bits);
  const int firstInk = glyphOfMask(firstMask);  // the first colour is the foreground
  const int secondInk = glyphOfMask(secondMask);
  // A right half block (222) also fits as a left half block (221) with the colours swapped, and
  // 221 wins by its lower rank. When neither mask is a glyph, the other branch stores -1.
  if (secondInk >= 0 && (firstInk < 0 || preference(secondInk) < preference(firstInk))) {
    match.glyph = secondInk;
    match.foreground = second;
    match.background = first;
  } else {
    match.glyph = firstInk;
  }
  return match;
}

std::string pageRowText(const std::vector<uint32_t>& page, int row) {
  if (!validCell(page, row, 1)) return std::string();
  std::string text(textColumns, ' ');
  for (int column = 1; column <= textColumns; ++column) {
    const CellMatch match = matchCell(page, row, column);
    text[column - 1] = match.glyph < 0 ? unmatchedCell : char(match.glyph);
  }
  return text;
}

void cellColors(const std::vector<uint32_t>& page, int row, int column, uint32_t& foreground,
                uint32_t& background) {
  const CellMatch match = matchCell(page, row, column);
  foreground = match.foreground;
  background = match.background;
}

std::string trimmedText(std::string text) {
  // For text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole string
  // is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string trimmedRow(const std::vector<uint32_t>& page, int row) {
  return trimmedText(pageRowText(page, row));
}
