/*
 * Checks that drawing only the cells that differ gives the same pixels as drawing a page whole,
 * and that the bands returned match the rows changed. The tests change a page, take the difference
 * into a second page that stands for what is shown, then compare bands, cells and pixels. The last
 * test needs no cells: it runs window sizes through the layout and checks where the page lands.
 */
#include "platform/screen/shown_page.h"

#include <gtest/gtest.h>

#include "platform/screen/text_screen.h"

static bool operator==(const PixelRows& a, const PixelRows& b) {
  return a.first == b.first && a.count == b.count;
}

// Rows and columns count from 1, the array from 0: row 3, column 50 is cell 2 * 100 + 49 = 249.
// Row 38 has no cell and must not come here.
static Cell& cellAt(CellPage& page, int row, int column) {
  return page.cells[(row - 1) * textColumns + column - 1];
}

TEST(ShownPageTest, OnlyTheCellsThatChangedAreDrawnAndTakenAsBandsOfRows) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> changed;  // row, column; row 38 is the band below the text
    std::vector<PixelRows> expected;
  };
  // Text row r starts at pixel row (r - 1) * 16, so row 26 gives 400. Rows 3 and 5 have a whole
  // text row between them and stay two bands; row 37 at 576 and the band at 592 touch, which gives
  // 16 + 8 = 24 rows.
  const Case cases[] = {
      {"nothing changed", {}, {}},
      {"one cell", {{3, 50}}, {{32, 16}}},
      {"two cells of one row", {{3, 1}, {3, 100}}, {{32, 16}}},
      {"the band below the text", {{38, 0}}, {{592, 8}}},
      {"two rows far apart, as a selection that moves a page down",
       {{3, 1}, {26, 1}},
       {{32, 16}, {400, 16}}},
      {"rows next to each other join", {{3, 1}, {4, 7}}, {{32, 32}}},
      {"a row between stays apart", {{3, 1}, {5, 1}}, {{32, 16}, {64, 16}}},
      {"the last row and the band join", {{37, 1}, {38, 0}}, {{576, 24}}},
  };
  for (const Case& c : cases) {
    CellPage shown;
    std::vector<uint32_t> pixels;
    CellPage page;
    // Both pages start alike, so only the empty pixels can cause this one band of all 600 rows.
    EXPECT_EQ(takeChangedCells(page, shown, pixels), std::vector<PixelRows>({{0, screenHeight}}))
        << c.name << ": drawn whole at first";
    for (auto [row, column] : c.changed) {
      if (row > textRows)
        page.band = colorNavy;
      else
        cellAt(page, row, column) = Cell{colorWhite, colorNavy, colorBlack, 'A'};
    }
    EXPECT_EQ(takeChangedCells(page, shown, pixels), c.expected) << c.name;
    EXPECT_EQ(shown, page) << c.name;
    EXPECT_TRUE(takeChangedCells(page, shown, pixels).empty()) << c.name << ": taken twice";
    CellPage none;
    std::vector<uint32_t> whole;
    takeChangedCells(page, none, whole);
    EXPECT_EQ(pixels, whole) << c.name << ": drawn in parts, as drawn whole";
  }
}

TEST(ShownPageTest, OnlyTheRowsNamedAreLookedAtAndCopied) {
  CellPage page, shown, copy;
  std::vector<uint32_t> pixels;
  std::vector<PixelRows> bands;
  takeChangedCells(page, allPageRows, shown, pixels, bands);
  cellAt(page, 3, 1) = Cell{colorWhite, colorNavy, colorBlack, 'A'};
  cellAt(page, 5, 1) = Cell{colorWhite, colorNavy, colorBlack, 'B'};
  page.band = colorNavy;
  EXPECT_EQ(differingRows(page, shown), PageRows(1) << 2 | PageRows(1) << 4 | bandRow);
  // Row 3 and the band differ as well; a result without them shows that rows not named are passed
  // over.
  takeChangedCells(page, PageRows(1) << 4, shown, pixels, bands);
  EXPECT_EQ(bands, std::vector<PixelRows>({{64, 16}}));
  EXPECT_EQ(differingRows(page, shown), PageRows(1) << 2 | bandRow);
  copyPageRows(page, PageRows(1) << 2 | bandRow, copy);
  EXPECT_EQ(differingRows(page, copy), PageRows(1) << 4);
}

TEST(ShownPageTest, ACellIsItsGlyphInItsColoursWithTheMarkOnItsBottomRow) {
  CellPage page;
  // Row 2, column 3 covers x 16 to 23 and y 16 to 31, so the mark may show at y 31 only.
  cellAt(page, 2, 3) = Cell{colorWhite, colorNavy, colorGreen, 0xDB, true};  // a full block
  cellAt(page, 2, 4) = Cell{colorWhite, colorNavy, colorGreen, ' ', false};
  page.band = colorCyan;
  CellPage none;
  std::vector<uint32_t> pixels;
  takeChangedCells(page, none, pixels);
  auto at = [&](int x, int y) { return pixels[size_t(y) * screenWidth + x]; };
  EXPECT_EQ(at(16, 16), colorWhite);
  EXPECT_EQ(at(23, 30), colorWhite);
  EXPECT_EQ(at(16, 31), colorGreen);  // the mark
  EXPECT_EQ(at(24, 16), colorNavy);
  EXPECT_EQ(at(31, 31), colorNavy);
  EXPECT_EQ(at(0, 0), colorBlack);
  EXPECT_EQ(at(0, 592), colorCyan);
  EXPECT_EQ(at(799, 599), colorCyan);
  EXPECT_EQ(at(799, 591), colorBlack);
}

TEST(ShownPageTest, ThePageSitsCentredAtTheLargestWholeFactorOrShrunkInsideTheWindow) {
  struct Case {
    int width, height;
    int scale, left, top, pageWidth, pageHeight;
  };
  // 700 x 500 is bound by its height: 500 * 800 / 600 is 666 with the fraction dropped, and left
  // is (700 - 666) / 2 = 17. 1920 x 1080 has room for factor 2 across but only 1 down, so it stays
  // at 1.
  const Case cases[] = {
      {800, 600, 1, 0, 0, 800, 600},
      {1024, 768, 1, 112, 84, 800, 600},
      {1600, 1200, 2, 0, 0, 1600, 1200},
      {1920, 1080, 1, 560, 240, 800, 600},
      {2560, 1440, 2, 480, 120, 1600, 1200},
      {3000, 1800, 3, 300, 0, 2400, 1800},
      // Smaller than the page, as a tiling window manager makes it: all of it, shrunk.
      {640, 480, 0, 0, 0, 640, 480},
      {700, 500, 0, 17, 0, 666, 500},
      {790, 590, 0, 2, 0, 786, 590},
      {1000, 500, 0, 167, 0, 666, 500},
      {799, 600, 0, 0, 0, 799, 599},
      {800, 599, 0, 1, 0, 798, 599},
      {1, 1, 0, 0, 0, 1, 0},
      {0, 0, 0, 0, 0, 0, 0},
      {-5, 300, 0, 0, 150, 0, 0},
  };
  for (const Case& c : cases) {
    const PageLayout layout = pageLayoutIn(c.width, c.height);
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(layout.scale, c.scale) << size;
    EXPECT_EQ(layout.left, c.left) << size;
    EXPECT_EQ(layout.top, c.top) << size;
    EXPECT_EQ(layout.width, c.pageWidth) << size;
    EXPECT_EQ(layout.height, c.pageHeight) << size;
    // Never outside the window.
    EXPECT_GE(layout.left, 0) << size;
    EXPECT_GE(layout.top, 0) << size;
    // A width of -5 counts as 0 here; compared with -5 itself, even an empty page at 0 would fail.
    EXPECT_LE(layout.left + layout.width, std::max(c.width, 0)) << size;
    EXPECT_LE(layout.top + layout.height, std::max(c.height, 0)) << size;
  }
}
