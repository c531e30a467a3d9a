/*
 * Draws pages into frames of chosen sizes and compares single pixels or whole buffers. The cases
 * take the layout from pageLayoutIn, so they check it together with the drawing: a doubled page, a
 * tripled one drawn in bands, and one shrunk to fit. A numbered page makes a pixel taken from the
 * wrong place show up as a wrong value.
 */
#include "backends/x11/window_frame.h"

#include <gtest/gtest.h>

// A page whose every pixel tells where it is.
static std::vector<uint32_t> numberedPage() {
  std::vector<uint32_t> page(size_t(screenWidth) * screenHeight);
  // Counting from 1 keeps the first pixel from being 0xFF000000, and the last number, 480000, fits
  // below the alpha byte, so no two pixels are equal.
  for (size_t i = 0; i < page.size(); ++i) page[i] = 0xFF000000 | uint32_t(i + 1);
  return page;
}

static uint32_t pagePixel(const std::vector<uint32_t>& page, int x, int y) {
  return page[size_t(y) * screenWidth + x];
}

static uint32_t framePixel(const WindowFrame& frame, int x, int y) {
  return frame.pixels[size_t(y) * frame.width + x];
}

TEST(WindowFrame, ThePageCentredAtTwiceItsSizeBlackAround) {
  const std::vector<uint32_t> page = numberedPage();
  WindowFrame frame;
  ASSERT_TRUE(resizeFrame(frame, 1700, 1300));
  EXPECT_FALSE(resizeFrame(frame, 1700, 1300));
  const PageLayout layout = pageLayoutIn(frame.width, frame.height);
  const FrameRect whole = drawWholePage(frame, page, layout);
  EXPECT_EQ(whole.width, 1700);
  EXPECT_EQ(whole.height, 1300);
  // The doubled page is 1600 x 1200 with margins of 50, so 49 is the last black column or row
  // before it, and 1650 and 1250 the first after it.
  for (auto [x, y] : {std::pair{0, 0}, {49, 700}, {1650, 1299}, {800, 49}, {800, 1250}})
    EXPECT_EQ(framePixel(frame, x, y), colorBlack) << x << "," << y;
  for (auto [x, y] : {std::pair{0, 0}, {799, 599}, {123, 456}}) {
    for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
      EXPECT_EQ(framePixel(frame, 50 + 2 * x + dx, 50 + 2 * y + dy), pagePixel(page, x, y));
  }
}

TEST(WindowFrame, RowsDrawnAloneMatchThePageDrawnWhole) {
  const std::vector<uint32_t> page = numberedPage();
  WindowFrame whole, rows;
  resizeFrame(whole, 2500, 1900);
  resizeFrame(rows, 2500, 1900);
  const PageLayout layout = pageLayoutIn(2500, 1900);
  ASSERT_EQ(layout.scale, 3);
  drawWholePage(whole, page, layout);
  std::vector<uint32_t> blank(page.size(), colorBlack);
  drawWholePage(rows, blank, layout);
  const FrameRect band = drawPageRows(rows, page, layout, {16, 32});
  EXPECT_EQ(band.x, layout.left);
  EXPECT_EQ(band.y, layout.top + 48);
  EXPECT_EQ(band.width, 2400);
  EXPECT_EQ(band.height, 96);
  drawPageRows(rows, page, layout, {0, 16});
  // The three bands cover rows 0 to 599 without a gap, so nothing of the blank page may remain.
  drawPageRows(rows, page, layout, {48, screenHeight - 48});
  EXPECT_EQ(rows.pixels, whole.pixels);
}

TEST(WindowFrame, AWindowSmallerThanThePageShowsAllOfItShrunk) {
  const std::vector<uint32_t> page = numberedPage();
  WindowFrame frame;
  resizeFrame(frame, 700, 500);
  const PageLayout layout = pageLayoutIn(700, 500);
  ASSERT_EQ(layout.scale, 0);
  drawWholePage(frame, page, layout);
  EXPECT_EQ(framePixel(frame, layout.left, layout.top), pagePixel(page, 0, 0));
  // The last column samples 800 - 400 / width, which truncates to 799 while the layout is at least
  // 400 wide.
  EXPECT_EQ(framePixel(frame, layout.left + layout.width - 1, layout.top + layout.height - 1),
            pagePixel(page, 799, 599));
  EXPECT_EQ(framePixel(frame, layout.left - 1, layout.top), colorBlack);
}
