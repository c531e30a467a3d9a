/*
 * Tests the headless window together with the glyph reader, as other tests rely on both to see
 * what was printed and to supply keys. The printing tests draw on the work page and read its
 * pixels back as glyphs, text and colours. The key tests fill the script and call readKey, which
 * pumps the window for the next key. The last one checks that presents, captions and beeps are
 * recorded.
 */
#include "testing/window_headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/text_screen.h"
#include "testing/headless_screen.h"

struct HeadlessWindowTest : ::testing::Test {
  HeadlessScreen headless;
  // Refers into headless, so it must be declared after it.
  HeadlessWindow& window = headless.window;

  void SetUp() override { ASSERT_TRUE(headless.opened); }

  static const std::vector<uint32_t>& page() { return pagePixels(screen.workPage); }
};

TEST_F(HeadlessWindowTest, EveryPrintableByteReadsBackAsItself) {
  // Glyphs that equal another one, or the inverse of one, read as their preferred twin.
  struct Twin {
    int byte, reads;
  };
  // Bytes 0, 255 and 219 leave a cell of one colour, which reads as a space. 222 and 223 are the
  // inverses of 221 and 220, and the lower byte is preferred.
  const Twin twins[] = {{0, ' '}, {255, ' '}, {219, ' '}, {222, 221}, {223, 220}};
  setPages(1, 0);  // hidden page: no present per print
  setColor(colorYellow, colorNavy, keepNone);
  for (int byte = 0; byte < 256; ++byte) {
    // Bell, backspace, tab, line feed and carriage return are control characters, so they are left
    // out.
    if (byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13) continue;
    locate(1, 1);
    printText(std::string(1, char(byte)) + "x", false);  // not a lone 255, the cursor mark
    int expected = byte;
    for (const Twin& twin : twins)
      if (twin.byte == byte) expected = twin.reads;
    const CellMatch match = matchCell(page(), 1, 1);
    ASSERT_EQ(match.glyph, expected) << "byte " << byte;
    // A twin read as an inverse has its colours swapped, and a space shows just one colour, so
    // only bytes that read as themselves are checked.
    if (expected == byte && byte != ' ') {
      EXPECT_EQ(match.foreground, colorYellow) << byte;
      EXPECT_EQ(match.background, colorNavy) << byte;
    }
  }
}

TEST_F(HeadlessWindowTest, RowTextAndColoursOfPrintedCells) {
  locate(4, 1);
  printText("Level ", false);
  setColor(colorBlack, colorCyan, keepNone);
  printText("up-to-date", false);
  const std::string text = pageRowText(page(), 4);
  ASSERT_EQ(text.size(), 100u);
  EXPECT_EQ(text, "Level up-to-date" + std::string(84, ' '));
  uint32_t foreground = 0, background = 0;
  // Column 7 is the "u", the first character printed after the colour change; column 6 is the
  // blank before it.
  cellColors(page(), 4, 7, foreground, background);
  EXPECT_EQ(foreground, colorBlack);
  EXPECT_EQ(background, colorCyan);
  cellColors(page(), 4, 6, foreground, background);  // a blank gives its one colour as both
  EXPECT_EQ(foreground, colorBlack);
  EXPECT_EQ(background, colorBlack);
  cellColors(page(), 4, 1, foreground, background);
  EXPECT_EQ(foreground, colorWhite);
  EXPECT_EQ(background, colorBlack);
}

TEST_F(HeadlessWindowTest, CellsThatAreNoGlyphReadAsUnmatched) {
  locate(2, 1);
  printText("ab", false);
  locate(2, 1);
  printText("\xff", false);                          // the cursor mark over a
  // Cells are counted from 0 along the rows, so textColumns + 1 is row 2, column 2.
  Cell& b = screen.pages[0].cells[textColumns + 1];  // a third colour in b
  b.marked = true;
  b.mark = colorNavy;
  // The untouched third cell still reads as a space, so only the two altered cells fail to match.
  EXPECT_EQ(pageRowText(page(), 2).substr(0, 3), std::string(2, unmatchedCell) + " ");
}

TEST_F(HeadlessWindowTest, BadRowsAndPagesReadAsNothing) {
  EXPECT_EQ(pageRowText(page(), 0), "");
  EXPECT_EQ(pageRowText(page(), 38), "");
  EXPECT_EQ(pageRowText(std::vector<uint32_t>(10), 1), "");
  // Column 101 is past the last one, so the match keeps its initial glyph of -1.
  EXPECT_EQ(matchCell(page(), 1, 101).glyph, -1);
}

TEST_F(HeadlessWindowTest, PumpFeedsTheScriptOneKeyPerRead) {
  window.script = {"a", keyF2, keyEscape};
  EXPECT_EQ(readKey(), "a");
  EXPECT_EQ(readKey(), keyF2);
  EXPECT_EQ(readKey(), keyEscape);
  // Each scripted key resets the count, so only the two reads after this point add to it.
  EXPECT_EQ(window.emptyPumps, 0);
  EXPECT_EQ(readKey(), "");
  EXPECT_EQ(readKey(), "");
  EXPECT_EQ(window.emptyPumps, 2);
}

TEST_F(HeadlessWindowTest, ScriptKeysFollowKeysAlreadyQueued) {
  queueKey("q");
  window.script = {"s"};
  EXPECT_EQ(readKey(), "q");
  EXPECT_EQ(readKey(), "s");
  EXPECT_EQ(readKey(), "");
}

TEST_F(HeadlessWindowTest, RunawayPollingAborts) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // One below the limit, so the next pump without a key reaches 200000 and aborts.
  window.emptyPumps = 199999;
  EXPECT_DEATH(readKey(), "key script ran dry");
}

TEST_F(HeadlessWindowTest, RecordsPresentsCaptionAndBeeps) {
  // Opening the screen may already have presented pages, so only the increase is checked.
  const size_t presents = window.presented.size();
  printText("shown", false);
  ASSERT_EQ(window.presented.size(), presents + 1);
  EXPECT_EQ(pageRowText(window.presented.back(), 1).substr(0, 5), "shown");
  setTitle("new caption");
  EXPECT_EQ(window.caption, "new caption");
  // The bell character and the direct call must both reach the window, giving two beeps.
  printText("\a", false);
  beep();
  EXPECT_EQ(window.beeps, 2);
  closeScreen();
  EXPECT_FALSE(window.isOpen);
}
