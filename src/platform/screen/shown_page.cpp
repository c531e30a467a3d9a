/*
 * Turns pages of character cells into window pixels, redrawing only what changed. takeChangedCells
 * compares a page with shown, the record of what the pixel buffer holds, draws the differing
 * cells, updates shown and reports the touched pixel rows as bands. shown and pixels therefore
 * belong together and must only change together. differingRows and copyPageRows find and copy
 * changed rows by the same row bits, and pageLayoutIn works out where the finished page goes in a
 * window.
 */
#include "platform/screen/shown_page.h"

#include <algorithm>
#include <cstring>

#include "platform/screen/font.h"
#include "platform/screen/text_screen.h"

// inkMasks.rows[bits][x]: all ones where pixel x of a glyph row with these bits is ink.
struct InkMasks {
  // The highest bit is the leftmost pixel: bits 0xC0 give ones at x 0 and 1 and zeros elsewhere.
  uint32_t rows[256][cellWidth];
  InkMasks() {
    for (int bits = 0; bits < 256; ++bits)
      for (int x = 0; x < cellWidth; ++x) rows[bits][x] = (bits & (0x80 >> x)) ? ~0u : 0u;
  }
};
static const InkMasks inkMasks;

using Pixels = uint32_t __attribute__((vector_size(cellWidth * sizeof(uint32_t))));

static void drawCell(const Cell& cell, uint32_t* at) {
  const uint8_t* glyph = fontGlyphs[cell.glyph];
  // A glyph row's eight pixels as one vector: left to itself the compiler built them one by one.
  const Pixels background = Pixels{} + cell.background;
  // Background XOR difference is the foreground, so masking the difference with the ink picks the
  // colour without a branch.
  const Pixels difference = Pixels{} + (cell.foreground ^ cell.background);
  for (int y = 0; y < cellHeight; ++y, at += screenWidth) {
    Pixels ink;
    // Copied with memcpy because neither the table rows nor the page pixels need have a vector's
    // alignment.
    std::memcpy(&ink, inkMasks.rows[glyph[y]], sizeof ink);
    const Pixels row = background ^ (difference & ink);
    std::memcpy(at, &row, sizeof row);
  }
  // The loop has left at one row below the cell, so this overwrites its last pixel row.
  if (cell.marked) std::fill_n(at - screenWidth, cellWidth, cell.mark);
}

// Bands must be added from top to bottom. Neighbouring rows join: rows 2 and 3 give 32 to 63. Row
// 5 starts at 80, a gap of 16 that is not below cellHeight, so it opens a new band.
static void addBand(std::vector<PixelRows>& bands, int first, int count) {
  if (!bands.empty() && first - (bands.back().first + bands.back().count) < cellHeight) {
    bands.back().count = first + count - bands.back().first;
  } else {
    bands.push_back({first, count});
  }
}

static constexpr int textPixelRows = textRows * cellHeight;

static constexpr size_t rowBytes = textColumns * sizeof(Cell);

static bool hasRow(PageRows rows, int row) {
  return (rows >> row) & 1;
}

static bool rowsDiffer(const CellPage& a, const CellPage& b, int row) {
  const size_t start = size_t(row) * textColumns;
  return std::memcmp(&a.cells[start], &b.cells[start], rowBytes) != 0;
}

// Rows missing from the row bits are not even compared, so a change there stays undrawn until a
// call names that row.
void takeChangedCells(const CellPage& page, PageRows rows, CellPage& shown,
                      std::vector<uint32_t>& pixels, std::vector<PixelRows>& bands) {
  const size_t pixelCount = size_t(screenWidth) * screenHeight;
  // A buffer of the wrong size, such as an empty one on first use, holds nothing usable:
  // everything is drawn, whatever rows and shown say.
  const bool whole = pixels.size() != pixelCount;
  if (whole) pixels.assign(pixelCount, 0);
  bands.clear();
  for (int row = 0; row < textRows; ++row) {
    if (!whole && (!hasRow(rows, row) || !rowsDiffer(page, shown, row))) continue;
    for (int column = 0; column < textColumns; ++column) {
      const size_t i = size_t(row) * textColumns + column;
      if (!whole && page.cells[i] == shown.cells[i]) continue;
      shown.cells[i] = page.cells[i];
      drawCell(page.cells[i],
               pixels.data() + size_t(row) * cellHeight * screenWidth + column * cellWidth);
    }
    addBand(bands, row * cellHeight, cellHeight);
  }
  // The strip below the last text row has a single colour and its own bit, so it is compared and
  // filled apart from the cells.
  if (whole || ((rows & bandRow) && page.band != shown.band)) {
    shown.band = page.band;
    std::fill(pixels.begin() + size_t(textPixelRows) * screenWidth, pixels.end(), page.band);
    addBand(bands, textPixelRows, screenHeight - textPixelRows);
  }
}

std::vector<PixelRows> takeChangedCells(const CellPage& page, CellPage& shown,
                                        std::vector<uint32_t>& pixels) {
  std::vector<PixelRows> bands;
  takeChangedCells(page, allPageRows, shown, pixels, bands);
  return bands;
}

// The result can be passed to takeChangedCells or copyPageRows as their rows.
PageRows differingRows(const CellPage& a, const CellPage& b) {
  PageRows rows = a.band != b.band ? bandRow : 0;
  for (int row = 0; row < textRows; ++row)
    if (rowsDiffer(a, b, row)) rows |= PageRows(1) << row;
  return rows;
}

void copyPageRows(const CellPage& from, PageRows rows, CellPage& to) {
  for (int row = 0; row < textRows; ++row) {
    if (!hasRow(rows, row)) continue;
    const size_t start = size_t(row) * textColumns;
    std::memcpy(&to.cells[start], &from.cells[start], rowBytes);
  }
  if (rows & bandRow) to.band = from.band;
}

PageLayout pageLayoutIn(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  PageLayout layout;
  // Whole multiples only, set by the tighter side: 1920 x 1080 gives min(2, 1) = 1, so the page
  // stays 800 x 600 with left 560 and top 240.
  layout.scale = std::min(width / screenWidth, height / screenHeight);
  if (layout.scale > 0) {
    layout.width = layout.scale * screenWidth;
    layout.height = layout.scale * screenHeight;
  } else if (int64_t(width) * screenHeight <= int64_t(height) * screenWidth) {
    // Below full size the page shrinks in proportion. 640 x 600 is limited by its width: the
    // height becomes 640 * 600 / 800 = 480 and top 60. The products are 64-bit because one side
    // may still be very large.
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
