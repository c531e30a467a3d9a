/*
 * Drives the text screen through its public calls against a window without a display, and reads
 * the results back from the page's pixels, the cursor and the pages the window was shown. The
 * screen is one global object, so the tests lean on the fixture's opened screen for a known start,
 * and some write to its pages directly to set up what no call can. The early tests cover opening,
 * colours and the printing rules, above all what happens at column 100 and row 37. The later ones
 * cover the two pages, the hand-off of changed rows to the window, and the lock shared between
 * threads.
 */
#include "platform/screen/text_screen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/screen/shown_page.h"
#include "testing/headless_screen.h"
#include "testing/window_headless.h"

// Googletest builds a new fixture for each test, so each gets its own headless screen. A failed
// ASSERT in SetUp skips the test body, so no test runs on a screen that did not open.
struct TextScreenTest : ::testing::Test {
  HeadlessScreen headless;
  HeadlessWindow& window = headless.window;

  void SetUp() override { ASSERT_TRUE(headless.opened); }

  // Returns a reference to a buffer that later calls redraw in place, so a test that compares
  // before and after must copy it. It takes the screen lock and must not be called while this
  // thread holds it.
  static const std::vector<uint32_t>& work() { return pagePixels(screen.workPage); }
  static uint32_t pixel(int x, int y) { return work()[y * screenWidth + x]; }
  static std::string row(int r) { return pageRowText(work(), r); }
  // The row's text without the blanks that end it.
  static std::string trimmed(int r) { return trimmedRow(work(), r); }
  static void expectCursor(int r, int c, bool pending) {
    EXPECT_EQ(screen.cursorRow, r);
    EXPECT_EQ(screen.cursorColumn, c);
    EXPECT_EQ(screen.pendingLineFeed, pending);
  }
  // Rows 1 to 37 labelled with their own numbers, so a scroll shows which row went where.
  static void numberRows() {
    // Each locate sets the cursor afresh, so no label wraps or scrolls. The cursor ends in row 37
    // just after the last label, and tests place it again before they print.
    for (int r = 1; r <= textRows; ++r) {
      locate(r, 1);
      printText("row " + std::to_string(r), false);
    }
  }
  // Writes the band behind the screen's back: no present and no new version. It still shows in
  // pixel(), because taking the pixels compares the band as well as the cells.
  static void fillBand(Color color) { screen.pages[screen.workPage].band = color; }
  static bool bandIs(Color color) {
    for (int y = textRows * cellHeight; y < screenHeight; ++y)
      for (int x = 0; x < screenWidth; ++x)
        if (pixel(x, y) != color) return false;
    return true;
  }
};

TEST_F(TextScreenTest, OpenGivesBlackPagesWhiteInkAndHomeCursor) {
  for (int number = 0; number < 2; ++number) {
    const std::vector<uint32_t>& page = pagePixels(number);
    ASSERT_EQ(page.size(), size_t(screenWidth) * screenHeight);
    EXPECT_EQ(page, std::vector<uint32_t>(page.size(), colorBlack));
  }
  EXPECT_EQ(screen.workPage, 0);
  EXPECT_EQ(screen.visiblePage, 0);
  expectCursor(1, 1, false);
  EXPECT_EQ(screen.foreground, colorWhite);
  EXPECT_EQ(screen.background, colorBlack);
  EXPECT_TRUE(window.isOpen);
  EXPECT_EQ(window.caption, "bakeUI");
  // Opening shows the page once, after the backend has opened.
  ASSERT_EQ(window.presented.size(), 1u);
}

TEST_F(TextScreenTest, OpenTriesTheOtherKindAndFailsCleanly) {
  struct Case {
    bool failWindowed, failFullscreen, requestFullscreen, opens, fullscreen;
  };
  // The mode asked for is tried first, then the other. In the third case fullscreen is asked for
  // and fails, so the screen opens windowed and must record that, not the request; with both
  // failing it stays closed.
  const Case cases[] = {
      {false, false, true, true, true},  {false, false, false, true, false},
      {false, true, true, true, false},  {true, false, false, true, true},
      {true, true, false, false, false}, {true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.failWindowed << c.failFullscreen << c.requestFullscreen);
    closeScreen();
    window.failWindowed = c.failWindowed;
    window.failFullscreen = c.failFullscreen;
    EXPECT_EQ(openScreen(c.requestFullscreen), c.opens);
    EXPECT_EQ(screen.open, c.opens);
    EXPECT_EQ(window.isOpen, c.opens);
    if (c.opens) {
      EXPECT_EQ(screen.fullscreen, c.fullscreen);
      EXPECT_EQ(window.openedFullscreen, c.fullscreen);
    } else {
      printText("x", true);  // nothing open: drawing is a harmless no-op
      copyPage();
    }
  }
}

TEST_F(TextScreenTest, OpenRefusesAMissingBackend) {
  closeScreen();
  useWindowBackend(nullptr);
  // Without a backend openScreen returns before it resets anything.
  EXPECT_FALSE(openScreen(false));
  EXPECT_FALSE(screen.open);
}

TEST_F(TextScreenTest, TitleIsCutAt127BytesAndChangesTheOpenCaption) {
  const std::string longTitle = std::string(127, 't') + std::string(73, 'x');
  setTitle(longTitle);
  EXPECT_EQ(screen.title, std::string(127, 't'));
  EXPECT_EQ(window.caption, std::string(127, 't'));
  setTitle("short");
  EXPECT_EQ(window.caption, "short");
  closeScreen();
  setTitle("before open");
  EXPECT_EQ(window.caption, "short");  // a closed screen has no caption to change
  ASSERT_TRUE(openScreen(false));
  EXPECT_EQ(window.caption, "before open");
}

TEST_F(TextScreenTest, SetColorKeepsTheNamedColour) {
  struct Case {
    int keep;
    Color foreground, background;
  };
  const Case cases[] = {
      {keepNone, colorCyan, colorNavy},
      {keepForeground, colorWhite, colorNavy},
      {keepBackground, colorCyan, colorBlack},
  };
  for (const Case& c : cases) {
    // Both colours start from white on black, so the one that is kept can be told from the one
    // that is set.
    setColor(colorWhite, colorBlack, keepNone);
    setColor(colorCyan, colorNavy, c.keep);
    EXPECT_EQ(screen.foreground, c.foreground) << c.keep;
    EXPECT_EQ(screen.background, c.background) << c.keep;
  }
}

TEST_F(TextScreenTest, PrintedCellsAreFullyPaintedInTheCurrentColours) {
  setColor(colorYellow, colorNavy, keepNone);
  printText("Hi", false);
  setColor(colorWhite, colorBlack, keepNone);  // already printed cells keep their colours
  uint32_t foreground = 0, background = 0;
  cellColors(work(), 1, 2, foreground, background);
  EXPECT_EQ(foreground, colorYellow);
  EXPECT_EQ(background, colorNavy);
  EXPECT_EQ(trimmed(1), "Hi");
  EXPECT_EQ(pixel(16, 0), colorBlack);  // the cell after them is untouched
}

TEST_F(TextScreenTest, LocateOutOfRangeOnlyCancelsThePendingLineFeed) {
  const int bad[][2] = {{38, 1}, {1, 101}, {0, 5}, {5, 0}};
  for (const auto& at : bad) {
    // A hundred blanks from column 1 fill row 37; the cursor comes back to column 100 with the
    // line feed pending, which is the state each bad position must clear without moving the
    // cursor.
    locate(37, 1);
    printText(std::string(100, ' '), false);
    expectCursor(37, 100, true);
    locate(at[0], at[1]);
    expectCursor(37, 100, false);
  }
  locate(20, 30);
  expectCursor(20, 30, false);
}

TEST_F(TextScreenTest, HundredBlanksOnTheLastRowSetThePendingLineFeedWithoutScrolling) {
  numberRows();
  locate(37, 1);
  printText(std::string(100, ' '), false);
  expectCursor(37, 100, true);
  EXPECT_EQ(trimmed(36), "row 36");
  EXPECT_EQ(trimmed(37), "");
  // Placing the cursor drops the pending line feed, so the x overwrites row 37 and row 1 stays
  // where it was.
  locate(37, 1);
  expectCursor(37, 1, false);
  printText("x", false);
  EXPECT_EQ(trimmed(1), "row 1");
  EXPECT_EQ(trimmed(37), "x");
}

TEST_F(TextScreenTest, PrintAfterPendingLineFeedScrollsFirst) {
  numberRows();
  locate(37, 100);
  printText("z", false);
  expectCursor(37, 100, true);
  // The pending line feed is carried out before the x is drawn: everything moves up one row, the z
  // with it, and the x lands in row 37, column 1.
  printText("x", false);
  EXPECT_EQ(trimmed(1), "row 2");
  EXPECT_EQ(trimmed(36), "row 37" + std::string(93, ' ') + "z");
  EXPECT_EQ(trimmed(37), "x");
  expectCursor(37, 2, false);
}

TEST_F(TextScreenTest, EmptyTextWithoutLineEndChangesNothing) {
  locate(37, 100);
  printText("z", false);
  const size_t presents = window.presented.size();
  printText("", false);
  expectCursor(37, 100, true);
  EXPECT_EQ(window.presented.size(), presents);
  printText("", true);  // the line end alone carries out the line feed, then its own
  expectCursor(37, 1, false);
  // Two scrolls, one for the pending line feed and one for the line end, took the z from row 37 to
  // row 35.
  EXPECT_EQ(trimmed(35), std::string(99, ' ') + "z");
}

TEST_F(TextScreenTest, LineEndMovesOneRowOrTwoAfterAFullLine) {
  // A hundred characters already wrap the cursor to row 11, so the line end takes it on to row 12;
  // 99 leave it in row 10, column 100, and the line end gives row 11.
  const std::pair<int, int> cases[] = {{100, 12}, {99, 11}, {1, 11}, {0, 11}};
  for (auto [length, endRow] : cases) {
    locate(10, 1);
    printText(std::string(size_t(length), 'a'), true);
    expectCursor(endRow, 1, false);
  }
}

TEST_F(TextScreenTest, LineEndOnTheLastRowScrollsTheTextAreaButNotTheBand) {
  setColor(colorWhite, colorNavy, keepNone);
  clearScreen();
  numberRows();
  // The row a scroll opens takes the background current at that moment, so changing it here tells
  // the opened row from those that moved. clearScreen coloured the band navy too, hence the
  // separate fill.
  setColor(colorWhite, colorBlack, keepNone);
  fillBand(colorMagenta);
  locate(37, 3);
  printText("", true);
  for (int r = 1; r <= 36; ++r) ASSERT_EQ(trimmed(r), "row " + std::to_string(r + 1));
  expectCursor(37, 1, false);
  for (int x = 0; x < screenWidth; ++x) ASSERT_EQ(pixel(x, 591), colorBlack);  // opened row
  // Pixel row 575 is the last of text row 36, which moved up with its navy background.
  EXPECT_EQ(pixel(0, 575), colorNavy);
  EXPECT_TRUE(bandIs(colorMagenta));
}

TEST_F(TextScreenTest, SeveralLineFeedsBelowTheLastRowScrollByTheExcess) {
  numberRows();
  locate(36, 1);
  // Four line feeds take the cursor from row 36 to row 40. The scroll waits for the end of the
  // print and is 40 - 37 = 3 rows, so row 4 becomes row 1.
  printText("\n\n\n\n", false);
  expectCursor(37, 1, false);
  EXPECT_EQ(trimmed(1), "row 4");
  EXPECT_EQ(trimmed(34), "row 37");
  locate(37, 1);
  printText("a\n\nb", false);  // the glyph after two line feeds scrolls by two first
  EXPECT_EQ(trimmed(35), "a");
  EXPECT_EQ(trimmed(36), "");
  EXPECT_EQ(trimmed(37), "b");
}

TEST_F(TextScreenTest, LongTextWrapsAfterColumn100AndScrollsAtTheBottom) {
  numberRows();
  locate(36, 1);
  // Inside one print a full row 37 defers nothing: the b's end there, and the c scrolls by one
  // before it is drawn. That puts the a's in row 35 and the b's in row 36.
  printText(std::string(100, 'a') + std::string(100, 'b') + "cd", false);
  EXPECT_EQ(trimmed(35), std::string(100, 'a'));
  EXPECT_EQ(trimmed(36), std::string(100, 'b'));
  EXPECT_EQ(trimmed(37), "cd");
  EXPECT_EQ(trimmed(34), "row 35");
  expectCursor(37, 3, false);
}

TEST_F(TextScreenTest, ControlBytesMoveTheCursorAndOthersPrintGlyphs) {
  struct Case {
    int column;
    std::string text, shown;
    int endColumn;
  };
  // A tab writes blanks up to the next column of the form 8n + 1: from column 2 it takes 7 and the
  // b lands in column 9, from column 9 it takes 8 and the b lands in column 17. A zero byte takes
  // a cell but looks blank, so the last case ends in column 5 with three glyphs showing.
  const Case cases[] = {
      {1, "ab\bX", "aX", 3},
      {1, "\b\bq", "q", 2},
      {1, "abc\rX", "Xbc", 2},
      {1, "a\tb", "a       b", 10},
      {9, "\tb", "                b", 18},
      {5, "\t", "", 9},
      {1, "a\x07z", "az", 3},
      {1, std::string("\x01\x1b\x7f\x00", 4), "\x01\x1b\x7f", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    clearScreen();
    locate(5, c.column);
    printText(c.text, false);
    EXPECT_EQ(trimmed(5), c.shown);
    expectCursor(5, c.endColumn, false);
  }
  EXPECT_EQ(window.beeps, 1);
}

TEST_F(TextScreenTest, EachUtf8CharacterTakesOneCellAndOtherBytesShowAsBefore) {
  struct Case {
    const char* what;
    std::string text, shown;
    int endColumn;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: the b of "ber"
  // would otherwise join the escape before it. The end column counts cells, not bytes: the broken
  // text has 11 bytes, none part of a whole character, and ends in column 12.
  const Case cases[] = {
      {"umlaut", "h\xc3\xb6hle", "h\x94hle", 6},
      {"several",
       "caf\xc3\xa9_\xc3\xbc"
       "ber_stra\xc3\x9f"
       "e",
       "caf\x82_\x81"
       "ber_stra\xe1"
       "e",
       17},
      {"pound and n tilde", "\xc2\xa3\xc3\xb1", "\x9c\xa4", 3},
      {"graphic forms", "\xe2\x98\xba\xe2\x8c\x82", "\x01\x7f", 3},
      {"no glyph: a stand-in",
       "\xe2\x82\xac"
       "1 \xf0\x9f\x98\x80",
       "\xfe"
       "1 \xfe",
       5},
      {"C1 control: a stand-in", "a\xc2\x85z", "a\xfez", 4},
      {"not UTF-8: a glyph per byte", "h\x94hle \xc3x \xe2\x82", "h\x94hle \xc3x \xe2\x82", 12},
      {"overlong", "\xc0\xaf", "\xc0\xaf", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearScreen();
    locate(5, 1);
    printText(c.text, false);
    EXPECT_EQ(trimmed(5), c.shown);
    expectCursor(5, c.endColumn, false);
  }
}

TEST_F(TextScreenTest, ACharacterInTheLastCellSetsThePendingLineFeed) {
  locate(textRows, 99);
  // Four bytes but two cells, columns 99 and 100; counting bytes would wrap and scroll here.
  printText("\xc3\xa9\xc3\xb6", false);
  EXPECT_EQ(row(textRows).substr(98), "\x82\x94");
  expectCursor(textRows, textColumns, true);
  // A character that would straddle the row end goes whole to the next row.
  locate(10, 100);
  printText("\xc3\xa9\xe2\x82\xacx", false);
  EXPECT_EQ(row(10).substr(99), "\x82");
  EXPECT_EQ(trimmed(11), "\xfex");
  expectCursor(11, 3, false);
}

TEST_F(TextScreenTest, PrintTextAsGlyphsShowsControlBytesButWrapsAndScrollsAsPrintTextDoes) {
  const std::string controls = "\a\t\r\x01\x1b\x7f";  // 8 and 10 read back as 7 and 9
  locate(5, 3);
  printTextAsGlyphs(controls, false);
  EXPECT_EQ(row(5).substr(0, 8), "  " + controls);
  // Six bytes from column 3 end in column 9: the tab takes one cell here and does not run to a tab
  // stop.
  expectCursor(5, 9, false);
  // Past column 100 it goes on in the next row; its line end still ends the line.
  locate(6, 98);
  // The a, the b and the line feed's glyph fill columns 98 to 100, so the c starts row 7. The line
  // end is printed by a second call in which control bytes act, and gives row 8.
  printTextAsGlyphs("ab\ncd", true);
  EXPECT_EQ(row(6).substr(97), "ab\t");
  EXPECT_EQ(trimmed(7), "cd");
  expectCursor(8, 1, false);
  // The byte 255 alone is its glyph, not the input cursor mark.
  locate(8, 1);
  printTextAsGlyphs("\xff", false);
  // The same byte through printText sets the mark in column 2, in white on the cell's last pixel
  // row; the glyph drawn before it leaves that row black.
  printText("\xff", false);
  EXPECT_EQ(pixel(0, 8 * cellHeight - 1), colorBlack);
  EXPECT_EQ(pixel(cellWidth, 8 * cellHeight - 1), colorWhite);
  // The last cell waits for a line feed, and the next print scrolls, as printText's do.
  numberRows();
  locate(textRows, 99);
  printTextAsGlyphs("\r\n", false);
  expectCursor(textRows, textColumns, true);
  EXPECT_EQ(trimmed(1), "row 1");
  // One tab glyph is enough to carry out the pending line feed, so the labels move up and the
  // glyph opens row 37.
  printTextAsGlyphs("\t", false);
  EXPECT_EQ(trimmed(1), "row 2");
  EXPECT_EQ(trimmed(textRows - 1).substr(98), "\r\t");
  EXPECT_EQ(trimmed(textRows), "\t");
  EXPECT_EQ(window.beeps, 0);
}

TEST_F(TextScreenTest, PrintGlyphsShowsControlBytesAndStopsAtTheRowsEnd) {
  const std::string controls = "\a\t\r\x01\x1b";  // 8 and 10 read back as 7 and 9
  locate(5, 3);
  printGlyphs(controls);
  EXPECT_EQ(row(5).substr(0, 7), "  " + controls);
  expectCursor(5, 8, false);
  locate(6, 98);
  // Three of the six cells fit. The cursor still moves past column 100 to the next row, though
  // nothing is drawn there.
  printGlyphs("abcdef");
  EXPECT_EQ(row(6).substr(97), "abc");
  EXPECT_EQ(trimmed(7), "");
  expectCursor(7, 1, false);
  // A UTF-8 character is one cell, as printText draws it; a bad byte is its own glyph.
  locate(8, 1);
  printGlyphs("\xc3\xb6\x01\x80\xe2\x9c\x93\r");
  EXPECT_EQ(trimmed(8), "\x94\x01\x80\xfe\r");
  locate(9, 99);
  // Three characters in six bytes with two columns left: the cut falls between characters, so the
  // third is dropped whole.
  printGlyphs("\xc3\xb6\xc3\xa9\xc3\xbc");
  EXPECT_EQ(row(9).substr(98), "\x94\x82");
  expectCursor(10, 1, false);
  numberRows();
  locate(textRows, 99);
  // On row 37 the cursor is put back on the last cell with the line feed pending, as after a
  // print; the scroll is left to the next one.
  printGlyphs("xyz");
  EXPECT_EQ(row(1).substr(0, 5), "row 1");  // nothing scrolled
  EXPECT_EQ(row(textRows).substr(98), "xy");
  expectCursor(textRows, textColumns, true);
  EXPECT_EQ(window.beeps, 0);
}

TEST_F(TextScreenTest, BackspaceNeverReachesTheRowAboveAndLineFeedReturnsToColumnOne) {
  locate(5, 1);
  printText("\b", false);
  expectCursor(5, 1, false);
  locate(5, 7);
  printText("ab\ncd", false);
  EXPECT_EQ(trimmed(5), "      ab");
  EXPECT_EQ(trimmed(6), "cd");
}

TEST_F(TextScreenTest, TabBlanksPaintTheBackgroundAndContinueOnTheNextRow) {
  setColor(colorWhite, colorNavy, keepNone);
  locate(3, 97);
  // From column 97 the tab needs 8 blanks: 4 end row 3 and 4 start row 4, both in navy, so the x
  // stands in column 5 of row 4.
  printText("\tx", false);
  EXPECT_EQ(pixel(99 * 8, 2 * 16), colorNavy);  // column 100 of row 3
  EXPECT_EQ(pixel(3 * 8, 3 * 16), colorNavy);   // column 4 of row 4
  EXPECT_EQ(trimmed(4), "    x");
  expectCursor(4, 6, false);
}

TEST_F(TextScreenTest, TabPastTheBottomRightCellScrollsForItsLastBlanks) {
  numberRows();
  locate(37, 97);
  // Four blanks fill row 37. The other four need a cell below it, so the text scrolls by one and
  // they take columns 1 to 4, which leaves the cursor in column 5 and nothing pending.
  printText("\t", false);
  expectCursor(37, 5, false);
  EXPECT_EQ(trimmed(36), "row 37");
}

TEST_F(TextScreenTest, BeepAfterTheLastCursorMoveDoesNotLeaveTheCursorOffScreen) {
  locate(37, 1);
  // The line feed leaves the cursor in row 38 and the beep after it draws nothing, so the scroll
  // has to come from the end of the print.
  printText("a\n\x07", false);
  expectCursor(37, 1, false);
  EXPECT_EQ(trimmed(36), "a");
  locate(37, 100);
  printText("z\x07", false);  // a beep moves nothing, so the full cell still defers the scroll
  expectCursor(37, 100, true);
  EXPECT_EQ(window.beeps, 2);
}

TEST_F(TextScreenTest, LoneByte255DrawsTheCursorMarkOnTheCellsBottomRow) {
  setColor(colorCyan, colorNavy, keepNone);
  locate(2, 3);
  printText("A", false);
  locate(2, 3);
  setColor(colorYellow, colorBlack, keepNone);
  // A copy, not a reference: the next call for pixels redraws the same buffer, and the page would
  // be compared with itself.
  const std::vector<uint32_t> before = work();
  // The mark takes the current foreground, yellow, and leaves the cell's glyph and both its
  // colours alone, so 15 of the 16 pixel rows must equal the copy.
  printText("\xff", false);
  expectCursor(2, 4, false);
  for (int y = 16; y < 32; ++y)
    for (int x = 16; x < 24; ++x)
      ASSERT_EQ(pixel(x, y), y == 31 ? colorYellow : before[y * screenWidth + x]) << x << "," << y;
  EXPECT_EQ(pixel(24, 31), colorBlack);

  locate(3, 1);
  printText("\xff\xff", false);  // inside a longer text it is the blank glyph
  EXPECT_EQ(pixel(0, 47), colorBlack);
  expectCursor(3, 3, false);
}

TEST_F(TextScreenTest, CursorMarkInTheBottomRightCellDefersTheScroll) {
  locate(37, 100);
  printText("\xff", false);
  expectCursor(37, 100, true);
  // The mark's last pixel in row 37, column 100; it is still there because the scroll was put off.
  EXPECT_EQ(pixel(799, 591), colorWhite);
}

TEST_F(TextScreenTest, ClearScreenFillsTheWholePageAndHomesTheCursor) {
  fillBand(colorMagenta);
  locate(37, 100);
  // Leaves a line feed pending, which the clear must drop as well as homing the cursor.
  printText("z", false);
  setColor(colorWhite, colorNavy, keepNone);
  clearScreen();
  EXPECT_EQ(work(), std::vector<uint32_t>(work().size(), colorNavy));
  expectCursor(1, 1, false);
  setColor(colorWhite, colorBlack, keepNone);
  clearScreen();
  EXPECT_EQ(work(), std::vector<uint32_t>(work().size(), colorBlack));
}

TEST_F(TextScreenTest, SetPagesPresentsOnlyWhenTheVisiblePageChanges) {
  size_t presents = window.presented.size();
  // Only the work page changes, and the window does not show that one, so nothing is presented.
  setPages(1, 0);
  EXPECT_EQ(window.presented.size(), presents);
  printText("hidden", true);
  clearScreen();
  printText("hidden", true);
  EXPECT_EQ(window.presented.size(), presents);  // drawing on the hidden page shows nothing
  EXPECT_EQ(trimmed(1), "hidden");
  expectCursor(2, 1, false);
  setPages(1, 1);
  ASSERT_EQ(window.presented.size(), presents + 1);
  EXPECT_EQ(pageRowText(window.presented.back(), 1).substr(0, 6), "hidden");
  setPages(0, 0);
  EXPECT_EQ(window.presented.size(), presents + 2);
  expectCursor(2, 1, false);  // the cursor belongs to both pages
  setPages(2, 0);             // not a page: ignored
  EXPECT_EQ(screen.workPage, 0);
}

TEST_F(TextScreenTest, CopyPageMakesTheVisiblePageAnExactCopy) {
  setPages(1, 0);
  setColor(colorGreen, colorNavy, keepNone);
  clearScreen();
  printText("copied", true);
  // Set on the work page only, so the pages can come out equal only if the copy includes the band.
  screen.pages[1].band = colorLightRed;
  const size_t presents = window.presented.size();
  copyPage();
  EXPECT_EQ(pagePixels(0), pagePixels(1));
  ASSERT_EQ(window.presented.size(), presents + 1);
  EXPECT_EQ(window.presented.back(), pagePixels(1));

  setPages(0, 0);
  const size_t shown = window.presented.size();
  // Makes the pages differ, so a copy that wrongly went ahead would show in both checks below.
  screen.pages[1].cells[0] = Cell{colorWhite, colorWhite};
  copyPage();  // work page is the visible page: nothing happens
  EXPECT_EQ(window.presented.size(), shown);
  EXPECT_NE(pagePixels(0), pagePixels(1));
}

TEST_F(TextScreenTest, CopyPageHandsTheWindowOnlyTheRowsThatChanged) {
  setPages(1, 0);
  // The pages are alike, so this copy adds no rows; the whole page is still due from the opening.
  copyPage();
  CellPage taken;
  {
    std::lock_guard<std::mutex> hold(screenLock());
    EXPECT_EQ(takeVisibleRowsLocked(taken), allPageRows);  // the first take is the whole page
    EXPECT_EQ(takeVisibleRowsLocked(taken), PageRows(0));  // and taken only once
  }
  locate(3, 1);
  printText("third", false);
  locate(37, 1);
  printText("last", false);
  screen.pages[1].band = colorNavy;
  // Must come before the lock below: copyPage takes the same lock, and a std::mutex cannot be
  // locked twice by one thread.
  copyPage();
  std::lock_guard<std::mutex> hold(screenLock());
  // Text row r is bit r - 1, so rows 3 and 37 are bits 2 and 36, and the band is bit 37. Row 1,
  // though blank in both pages like the rest, is not handed over.
  EXPECT_EQ(takeVisibleRowsLocked(taken), PageRows(1) << 2 | PageRows(1) << 36 | bandRow);
  EXPECT_EQ(taken, screen.pages[0]);
}

// The window repaints only when the version moves, so an identical redraw must not move it.
TEST_F(TextScreenTest, CopyingAnUnchangedPageKeepsTheShownVersion) {
  setPages(1, 0);
  printText("same", true);
  copyPage();
  const uint64_t shown = screen.shownVersion;
  const size_t presents = window.presented.size();
  // The page is wiped and printed again before the copy. Only the finished cells are compared with
  // the visible page, so the steps between do not count as a change.
  clearScreen();
  printText("same", true);
  copyPage();
  EXPECT_EQ(screen.shownVersion, shown);
  EXPECT_EQ(window.presented.size(), presents + 1);  // still one page shown per copy

  screen.pages[1].band = colorLightRed;  // below the text only
  copyPage();
  EXPECT_GT(screen.shownVersion, shown);
  EXPECT_EQ(pagePixels(0), pagePixels(1));
}

// The window's copy of the visible page, taken as it takes it: only the rows handed over.
struct TakenPage {
  CellPage cells;
  // The cells that pixels now shows. A default page is all black blanks and matches the black
  // pixels below; if the two started out different, cells wrongly taken as shown would never be
  // drawn.
  CellPage shownCells;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(screenWidth) * screenHeight,
                                                       colorBlack);  // as a new window starts
  std::vector<PixelRows> bands;
  void take() {
    std::lock_guard<std::mutex> hold(screenLock());
    // The rows returned are the only ones compared next, so a row the screen failed to report
    // would stay stale in pixels and fail the test.
    const PageRows rows = takeVisibleRowsLocked(cells);
    takeChangedCells(cells, rows, shownCells, pixels, bands);
  }
};

// Pixels are drawn only for the cells that changed since they were last drawn, and the window
// takes only the rows handed to it; after any steps both must be exactly the page drawn whole
// from its cells.
TEST_F(TextScreenTest, PixelsDrawnCellByCellEqualThePageDrawnWhole) {
  // Empty pixels force a draw of the whole page, with nothing carried over from earlier draws.
  auto wholePixels = [](int page) {
    CellPage none;
    std::vector<uint32_t> pixels;
    takeChangedCells(screen.pages[page], none, pixels);
    return pixels;
  };
  auto run = [&](bool eachStep) {
    // Reopening blanks both pages and marks all rows as due, which is the state a new TakenPage
    // expects. With the seed fixed, a failing step can be repeated.
    closeScreen();
    EXPECT_TRUE(openScreen(false));
    TakenPage taken;
    std::mt19937 random(5);
    const Color colors[] = {colorBlack, colorNavy, colorGreen};
    std::vector<size_t> seen;  // a hash of both pages after each step
    auto hashOf = [](const std::vector<uint32_t>& page) {
      return std::hash<std::string_view>()(std::string_view(
          reinterpret_cast<const char*>(page.data()), page.size() * sizeof(uint32_t)));
    };
    for (int step = 0; step < 400; ++step) {
      const Color color = colors[random() % 3];
      switch (random() % 6) {
        case 0:
          setColor(colorWhite, color, keepNone);
          clearScreen();
          break;
        case 1:
          copyPage();
          break;
        case 2:
          setPages(int(random() % 2), int(random() % 2));
          break;
        case 3:
          locate(int(random() % textRows) + 1, int(random() % textColumns) + 1);
          // Up to 149 characters from a random cell, so a print may wrap, scroll, or leave a line
          // feed pending for the next step.
          printText(std::string(random() % 150, 'x'), random() % 2 == 0);
          break;
        case 4:
          setColor(colorYellow, color, keepNone);
          locate(textRows, 1);
          printText("", true);  // scrolls
          break;
        case 5:
          printText("\xff", false);  // the cursor mark
          break;
      }
      window.presented.clear();  // the headless window keeps every page it was shown
      // Drawn every step, or only every seventh, so that changes pile up between draws.
      if (!eachStep && step % 7 != 0) continue;
      for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(hashOf(pagePixels(page)), hashOf(wholePixels(page)))
            << "step " << step << ", page " << page;
        seen.push_back(hashOf(pagePixels(page)));
      }
      taken.take();
      EXPECT_EQ(taken.cells, screen.pages[screen.visiblePage]) << "step " << step;
      EXPECT_EQ(hashOf(taken.pixels), hashOf(wholePixels(screen.visiblePage))) << "step " << step;
    }
    return seen;
  };
  EXPECT_FALSE(run(true).empty());
  EXPECT_FALSE(run(false).empty());
}

TEST_F(TextScreenTest, PrintingOnTheVisiblePagePresentsOncePerCall) {
  const size_t presents = window.presented.size();
  printText("one line", true);
  // The text and its line end are shown together: one present for the call, not one for each.
  ASSERT_EQ(window.presented.size(), presents + 1);
  EXPECT_EQ(pageRowText(window.presented.back(), 1).substr(0, 8), "one line");
}

TEST_F(TextScreenTest, ReplacingTheBackendClosesTheScreen) {
  {
    HeadlessWindow other;
    // Installing a different backend marks the screen closed at once, so it has to be opened again
    // on the new one.
    useWindowBackend(&other);
    EXPECT_FALSE(screen.open);
    ASSERT_TRUE(openScreen(false));
    EXPECT_TRUE(other.isOpen);
  }
  EXPECT_EQ(windowBackend(), nullptr);  // the destroyed backend uninstalled itself
  EXPECT_FALSE(screen.open);
  printText("after", true);  // reaches no backend
}

// Whether another thread finds the screen lock free, as the window thread would.
static bool lockFreeElsewhere() {
  bool free = false;
  // The try must come from a second thread: trying a std::mutex that the calling thread already
  // holds is undefined. That thread also unlocks what it locked, and the join makes its answer
  // ready to read.
  std::thread([&] {
    free = screenLock().try_lock();
    if (free) screenLock().unlock();
  }).join();
  return free;
}

TEST_F(TextScreenTest, ADrawingRunHoldsTheLockUntilItsOutermostEnd) {
  EXPECT_TRUE(lockFreeElsewhere());
  {
    const ScreenDrawing run;
    EXPECT_FALSE(lockFreeElsewhere());
    {
      // Finds the lock held by this thread and takes nothing, so its end must release nothing
      // either.
      const ScreenDrawing inner;  // as a row drawn inside a longer run
      locate(2, 3);
      setColor(colorYellow, colorNavy, keepNone);
      printText("held", false);
      printGlyphs("-g");
    }
    EXPECT_FALSE(lockFreeElsewhere());
    printTextAsGlyphs("-a", true);
  }
  EXPECT_TRUE(lockFreeElsewhere());
  // Read only now, because taking the pixels locks the screen by itself and would never return
  // inside the run.
  EXPECT_EQ(trimmed(2), "  held-g-a");
  EXPECT_EQ(screen.foreground, colorYellow);
  expectCursor(3, 1, false);
}

TEST_F(TextScreenTest, AnotherThreadDrawsOnlyAfterARunEnds) {
  std::atomic<bool> printed{false};
  // Declared outside the block so that the join comes after the run has ended; joined inside, it
  // would wait for a thread that waits for this lock.
  std::thread other;
  {
    const ScreenDrawing run;
    // The note that a run holds the lock is kept per thread, so these calls do not count as part
    // of the run and each waits for the lock.
    other = std::thread([&] {
      locate(5, 1);
      printText("other", false);
      printed = true;
    });
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_FALSE(printed);  // it waits for the lock this run holds
    locate(4, 1);
    printText("mine", false);
  }
  other.join();
  EXPECT_EQ(trimmed(4), "mine");
  EXPECT_EQ(trimmed(5), "other");
}

TEST_F(TextScreenTest, RepaintUnderTheLockNeverSeesAPartlyCopiedPage) {
  setPages(1, 0);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread repaint([&] {
    while (!done) {
      {
        std::lock_guard<std::mutex> hold(screenLock());
        const std::vector<uint32_t>& shown = pagePixelsLocked(screen.visiblePage);
        // The first pixel belongs to row 1, column 1 and the last to the band. A clear gives both
        // the same colour, so they differ only if rows and band come from different passes, given
        // that the letter p leaves its top left pixel without ink.
        if (shown.front() != shown.back()) ++torn;  // a copy in progress would differ
      }
      std::this_thread::yield();
    }
  });
  for (int pass = 0; pass < 30; ++pass) {
    // The colour changes with each pass; with one colour throughout, a half copied page would look
    // whole.
    setColor(colorWhite, pass % 2 ? colorNavy : colorGreen, keepNone);
    clearScreen();
    printText("pass " + std::to_string(pass), true);
    copyPage();
  }
  // Ends the repaint loop; without it the join would wait for ever.
  done = true;
  repaint.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(trimmed(1), "pass 29");
}
