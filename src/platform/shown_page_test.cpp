/*
 * Checks two things a window needs to show an 800 by 600 page: which pixel rows must be sent
 * again, and where the page sits in a window of a given size. The row tests keep a drawn page
 * beside a copy of what was last shown; each take must report the differing rows and bring the
 * copy up to date. The layout test is a table of window sizes with their expected placement.
 */
#include "platform/shown_page.h"

#include <gtest/gtest.h>

#include "platform/text_screen.h"

static std::vector<uint32_t> pageOf(uint32_t color) {
  return std::vector<uint32_t>(size_t(screenWidth) * screenHeight, color);
}

static void paintRows(std::vector<uint32_t>& page, int first, int count, uint32_t color) {
  // The end is exclusive, so first 599 with count 1 stops exactly at page.end(); first + count
  // must not exceed screenHeight.
  std::fill(page.begin() + size_t(first) * screenWidth,
            page.begin() + size_t(first + count) * screenWidth, color);
}

// EXPECT_EQ on vectors of PixelRows needs this to compare their elements.
static bool operator==(const PixelRows& a, const PixelRows& b) {
  return a.first == b.first && a.count == b.count;
}

TEST(ShownPageTest, OnlyTheRowsThatChangedAreTakenAndShownBecomesThePage) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> painted;  // first row, count
    std::vector<PixelRows> expected;
  };
  // Rows 32 to 47 and 60 to 63 leave a gap of 12, less than a text row, so one span of 32 rows is
  // expected; starting at 64 the gap is 16 and the spans stay apart.
  const Case cases[] = {
      {"nothing changed", {}, {}},
      {"one text row", {{32, 16}}, {{32, 16}}},
      {"one pixel of one row", {{599, 1}}, {{599, 1}}},
      {"two rows far apart, as a selection that moves a page down",
       {{32, 16}, {400, 16}},
       {{32, 16}, {400, 16}}},
      {"a gap under a text row joins", {{32, 16}, {60, 4}}, {{32, 32}}},
      {"a gap of a text row stays apart", {{32, 16}, {64, 4}}, {{32, 16}, {64, 4}}},
      {"the whole page", {{0, 600}}, {{0, 600}}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> shown = pageOf(colorBlack);
    std::vector<uint32_t> page = pageOf(colorBlack);
    for (auto [first, count] : c.painted) paintRows(page, first, count, colorWhite);
    EXPECT_EQ(takeChangedRows(page, shown), c.expected) << c.name;
    EXPECT_EQ(shown, page) << c.name;
    EXPECT_TRUE(takeChangedRows(page, shown).empty()) << c.name << ": taken twice";
  }
}

TEST(ShownPageTest, AFirstTakeOrAPageOfTheWrongSizeTakesAllOfIt) {
  std::vector<uint32_t> shown;
  const std::vector<uint32_t> black = pageOf(colorBlack);
  EXPECT_EQ(takeChangedRows(black, shown), std::vector<PixelRows>({{0, screenHeight}}));
  EXPECT_EQ(shown, black);
  // A page not drawn yet shows as black, whatever was shown before.
  std::vector<uint32_t> white = pageOf(colorWhite);
  // Makes shown white, so the empty page below has something to replace.
  takeChangedRows(white, shown);
  EXPECT_EQ(takeChangedRows({}, shown), std::vector<PixelRows>({{0, screenHeight}}));
  EXPECT_EQ(shown, pageOf(0));
}

TEST(ShownPageTest, ThePageSitsCentredAtTheLargestWholeFactorOrShrunkInsideTheWindow) {
  struct Case {
    int width, height;
    int scale, left, top, pageWidth, pageHeight;
  };
  // At 700x500 no whole factor fits, so scale is 0: height 500 gives width 500 * 800 / 600 = 666,
  // and left is (700 - 666) / 2 = 17.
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
    // A negative window size counts as 0 here, or the -5 case could not pass.
    EXPECT_LE(layout.left + layout.width, std::max(c.width, 0)) << size;
    EXPECT_LE(layout.top + layout.height, std::max(c.height, 0)) << size;
  }
}
