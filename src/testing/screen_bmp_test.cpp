/*
 * Checks the BMP reader against screens drawn through the headless window. One test reads back a
 * file written by saveScreenshot, one embeds the screen at an offset in larger images of several
 * depths and row orders, and one goes through refused files with their messages. makeBmp builds
 * the files byte by byte, independently of the program's own screenshot writer. The fixture
 * supplies an open screen and a scratch directory to each test.
 */
#include "testing/screen_bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/screen/screenshot.h"
#include "platform/screen/text_screen.h"
#include "testing/headless_screen.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"
#include "testing/window_headless.h"

// Low byte first, the order in which the reader puts its header fields together.
static void put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += char(value >> (8 * i));
}
static void put16(std::string& out, uint32_t value) {
  out += char(value);
  out += char(value >> 8);
}

// A BMP of any of the accepted layouts; palette files index the given colours.
struct SampleBmpLayout {
  long width, height;
  int bits;
  bool topDown;
  // Left empty for 24 and 32 bits, where pixels hold their colour directly.
  std::vector<uint32_t> palette;
  // Only written into the header; the pixel data stays uncompressed whatever this says.
  uint32_t compression = 0;
};

// The callback receives image coordinates counted from the top left, whatever the row order of the
// file. For palette layouts it must return only colours in the palette, since the index search has
// no end check.
static std::string makeBmp(const SampleBmpLayout& layout,
                           const std::function<uint32_t(long, long)>& color) {
  const long rowBytes = (layout.width * layout.bits + 31) / 32 * 4;
  const uint32_t paletteBytes = uint32_t(layout.palette.size() * 4);
  std::string file = "BM";
  put32(file, uint32_t(54 + paletteBytes + rowBytes * layout.height));
  put32(file, 0);
  // The pixels follow the 14 + 40 header bytes and the palette, so five colours put them at byte
  // 74.
  put32(file, 54 + paletteBytes);
  put32(file, 40);
  put32(file, uint32_t(layout.width));
  put32(file, uint32_t(layout.topDown ? -layout.height : layout.height));
  put16(file, 1);
  put16(file, uint32_t(layout.bits));
  put32(file, layout.compression);
  put32(file, uint32_t(rowBytes * layout.height));
  put32(file, 2834);
  put32(file, 2834);
  put32(file, uint32_t(layout.palette.size()));
  put32(file, 0);
  // The alpha byte is cleared because the fourth byte of a palette entry is reserved.
  for (uint32_t entry : layout.palette) put32(file, entry & 0xFFFFFF);
  for (long r = 0; r < layout.height; ++r) {
    // r counts rows in file order, y is the image row stored there.
    const long y = layout.topDown ? r : layout.height - 1 - r;
    // Zeroed for the padding and because palette indexes are merged in with OR. A 16-bit row stays
    // all zero, which is enough for a file refused by its header.
    std::string row(size_t(rowBytes), '\0');
    for (long x = 0; x < layout.width; ++x) {
      const uint32_t c = color(x, y);
      if (layout.bits >= 24) {
        for (int k = 0; k < layout.bits / 8; ++k)
          row[size_t(x * (layout.bits / 8) + k)] = char(k < 3 ? c >> (8 * k) : 0xFF);
      } else if (layout.bits <= 8) {
        uint32_t index = 0;
        while (layout.palette[index] != c) ++index;
        // The leftmost pixel takes the high bits, mirroring the reader: at 4 bits, x = 2 goes to
        // the high half of byte 1.
        const long bit = x * layout.bits;
        row[size_t(bit / 8)] =
            char(uint8_t(row[size_t(bit / 8)]) | index << (8 - layout.bits - bit % 8));
      }
    }
    file += row;
  }
  return file;
}

struct ScreenBmpTest : ::testing::Test {
  HeadlessScreen headless;
  ScratchDir scratch;
  // Initialised from scratch, so it must stay declared after it.
  std::string dir = scratch.path;

  void SetUp() override {
    ASSERT_TRUE(headless.opened);
    ASSERT_FALSE(scratch.path.empty());
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = scratch / name;
    writeFile(path, bytes);
    return path;
  }
  // A screen of coloured text, so a misplaced row, column or channel shows in the read text.
  static void drawSample() {
    setColor(colorYellow, colorNavy, keepNone);
    printText("Header row", true);
    setColor(colorBlack, colorCyan, keepNone);
    // The ten characters fill columns 91 to 100 of the last row, so a region cut short or shifted
    // at that corner would show.
    locate(37, 91);
    printText("bottom end", false);
  }
};

TEST_F(ScreenBmpTest, SavedScreenshotReadsBackExactly) {
  drawSample();
  const std::string path = dir + "/shot.bmp";
  saveScreenshot(path);
  std::vector<uint32_t> page;
  ASSERT_EQ(readScreenBmp(path, 0, 0, page), "");
  EXPECT_EQ(page, pagePixels(0));
}

TEST_F(ScreenBmpTest, EveryLayoutAtAnOffsetGivesTheSameScreen) {
  drawSample();
  const std::vector<uint32_t> shown = pagePixels(0);
  // An odd offsetX makes the 4-bit region start in the middle of a byte.
  const long offsetX = 13, offsetY = 7;
  // A grey the sample does not print with, so pixels taken from outside the region make the
  // comparison fail.
  const uint32_t outside = 0xFF808080;
  auto color = [&](long x, long y) {
    const long sx = x - offsetX, sy = y - offsetY;
    if (sx < 0 || sy < 0 || sx >= screenWidth || sy >= screenHeight) return outside;
    return shown[size_t(sy * screenWidth + sx)];
  };
  // Holds each colour that the callback can return, as makeBmp requires.
  const std::vector<uint32_t> palette = {colorBlack, colorYellow, colorNavy, colorCyan, outside};
  const SampleBmpLayout layouts[] = {
      {830, 620, 24, false, {}},
      {831, 607, 32, true, {}},
      {833, 610, 4, false, palette},
      {840, 640, 8, true, palette},
  };
  for (const SampleBmpLayout& layout : layouts) {
    SCOPED_TRACE(testing::Message() << layout.bits << " bits, top-down " << layout.topDown);
    const std::string path = write("x.bmp", makeBmp(layout, color));
    std::vector<uint32_t> page;
    ASSERT_EQ(readScreenBmp(path, offsetX, offsetY, page), "");
    EXPECT_EQ(page, shown);
    // Index 90 is column 91, where drawSample placed the text.
    EXPECT_EQ(pageRowText(page, 37).substr(90), "bottom end");
  }
}

TEST_F(ScreenBmpTest, RefusedFilesSayWhy) {
  auto black = [](long, long) { return colorBlack; };
  // A row of 800 pixels takes exactly 2400 bytes without padding, so cutting off the last byte of
  // this file damages a real pixel.
  const std::string good = makeBmp({800, 600, 24, false, {}}, black);
  struct Case {
    std::string name, bytes;
    long offsetX;
    std::string error;
  };
  // Each file breaks one condition. The offset case uses the good file, but offset 1 would need a
  // width of 801.
  const Case cases[] = {
      {"small.bmp", makeBmp({799, 600, 24, false, {}}, black), 0,
       "the image is smaller than an 800 x 600 screen at the offset"},
      {"offset.bmp", good, 1, "the image is smaller than an 800 x 600 screen at the offset"},
      {"short.bmp", good.substr(0, good.size() - 1), 0, "the file ends inside its pixel rows"},
      {"rle.bmp", makeBmp({800, 600, 8, false, {colorBlack}, 1}, black), 0,
       "compressed BMP files are not read"},
      {"16.bmp", makeBmp({800, 600, 16, false, {}}, black), 0, "unsupported bits per pixel: 16"},
      {"text.bmp", "just some text, not a picture at all, long enough for a header", 0,
       "not a BMP file"},
  };
  for (const Case& c : cases) {
    // Starts with five pixels, so finding it empty shows that the reader cleared it.
    std::vector<uint32_t> page(5);
    EXPECT_EQ(readScreenBmp(write(c.name, c.bytes), c.offsetX, 0, page), c.error) << c.name;
    EXPECT_TRUE(page.empty()) << c.name;
  }
  std::vector<uint32_t> page;
  EXPECT_EQ(readScreenBmp(dir + "/missing.bmp", 0, 0, page), "cannot open " + dir + "/missing.bmp");
}
