/*
 * Checks the browser page as a user would see it: text, colours and highlight are read back from
 * the pixels of the drawn page. Most tests write maps, compiled files and caches with fixed times,
 * set the filter, attribute and selection in view, then run one or more whole passes through
 * drawPass. The results come back in three ways: the visible page, the selection details in shown,
 * and the keys or cache files left afterwards. The memory object lives through all passes of a
 * test, so repeated passes also show what is kept between them. Tests that call printLevelRow or
 * drawBottomLine directly read the work page instead, since no pass has copied it.
 */
#include "browser/screen_layout.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "platform/screen/font.h"
#include "platform/screen/keyboard.h"
#include "testing/browser_test.h"

static std::string spaces(size_t count) {
  return std::string(count, ' ');
}

// Row 36 in full. It is 99 characters long, so it just fits the 100 columns.
static const std::string commandLine =
    "<ESC> Leave bakeUI, <F2> Compile all, <F3> Compile outdated, <F4> Scan attribute, <DEL> "
    "Reset cache";

// Adds to BrowserTest the drawing of a pass and the reading of a cell's colours. Both look at the
// visible page, so anything drawn but not yet copied by endPage does not count as shown.
struct ScreenLayoutTest : BrowserTest {
  // One whole pass as the command loop runs it, read back from the visible page.
  const std::vector<uint32_t>& drawPass() {
    nextPass();
    // Has to come before browserPass: it clears the page, and would wipe the list if it ran later.
    drawHeader(view.attribute);
    browserPass(memory, view, shown);
    return pagePixels(screen.visiblePage);
  }
  // The distinct colours in one text cell, with row and column counted from 1. A cell with a glyph
  // gives ink and paper, a blank cell only its paper, so the two-colour checks below name columns
  // where a character stands.
  std::set<uint32_t> colors(int row, int column) {
    return cellColorSet(pagePixels(screen.visiblePage), row, column);
  }
};

TEST_F(ScreenLayoutTest, WholeScreenOfASmallDirectory) {
  // All the maps and alpha's .sol share this one time. Equal times count as up-to-date, beta's
  // older .sol makes it outdated, and gamma without a .sol has never been compiled, which gives
  // all three statuses in one list.
  const time_t july = localTime(2012, 7, 4, 18);
  writeFile("alpha.map", "", july);
  writeFile("alpha.sol", "", july);
  writeFile("beta.map", "", july);
  writeFile("beta.sol", "", localTime(2011, 12, 25));
  writeFile("gamma.map", "", july);
  view.filter = "./";
  // Counted from 1, so the second map, beta, is selected. The list begins on row 9, which puts the
  // highlight on row 10.
  view.selectedIndex = 2;
  const std::vector<uint32_t>& page = drawPass();

  // Element k is row k + 1. Only the first eleven have text; the rest are empty strings, so the
  // loop below also proves that rows 12 to 33 stay blank under a list of three maps.
  const std::string expected[37] = {
      "Tiltworld Map Compiler UI (bakeUI) " BAKEUI_VERSION " - No attributes being scanned",
      "Instructions: Use this interface to manage and compile levels and holes for Tiltworld and",
      "Tiltgreen. Filter may be adjusted to list only certain maps, and/or change directories. "
      "Additional",
      "commands below.",
      "",
      "",
      "Available levels (./*.map)",
      "File                        Map date     Compile date   Attributes scanned   Status",
      "alpha" + spaces(23) + " 7/ 4/2012    " + " 7/ 4/2012    " + "  Not applicable     " +
          "Level up-to-date",
      "beta" + spaces(24) + " 7/ 4/2012    " + "12/25/2011    " + "  Not applicable     " +
          "Level outdated",
      "gamma" + spaces(23) + " 7/ 4/2012    " + "--/--/----    " + "  Not applicable     " +
          "Needs to be compiled",
  };
  for (int row = 1; row <= 33; ++row) EXPECT_EQ(trimmedRow(page, row), expected[row - 1]) << row;
  EXPECT_EQ(trimmedRow(page, 34), "3 map files found");
  EXPECT_EQ(trimmedRow(page, 35),
            "Selected level is presently outdated. You should recompile by pressing the ENTER "
            "key.");
  EXPECT_EQ(trimmedRow(page, 36), commandLine);
  EXPECT_EQ(trimmedRow(page, 37), "");

  // The columns picked below follow from the row's layout: name in 1 to 28, map date in 29 to 42,
  // compile date in 43 to 56, attribute in 57 to 77, status from 78. Column 30 rather than 29 is
  // read for the map date because a one-digit month leaves 29 blank.
  const std::set<uint32_t> cyan{colorCyan, colorBlack}, white{colorWhite, colorBlack};
  EXPECT_EQ(colors(1, 1), cyan);
  EXPECT_EQ(colors(1, 43), cyan);  // the attribute note
  EXPECT_EQ(colors(2, 1), white);
  EXPECT_EQ(colors(7, 1), cyan);
  EXPECT_EQ(colors(8, 78), cyan);
  EXPECT_EQ(colors(9, 1), white);
  EXPECT_EQ(colors(9, 30), white);
  EXPECT_EQ(colors(9, 59), (std::set<uint32_t>{colorYellow, colorBlack}));
  EXPECT_EQ(colors(9, 78), (std::set<uint32_t>{colorGreen, colorBlack}));
  EXPECT_EQ(colors(10, 1), (std::set<uint32_t>{colorWhite, colorNavy}));
  EXPECT_EQ(colors(10, 43), (std::set<uint32_t>{colorWhite, colorNavy}));
  EXPECT_EQ(colors(10, 59), (std::set<uint32_t>{colorYellow, colorNavy}));
  EXPECT_EQ(colors(10, 78), (std::set<uint32_t>{colorLightRed, colorNavy}));
  EXPECT_EQ(colors(11, 78), (std::set<uint32_t>{colorLightRed, colorBlack}));
  EXPECT_EQ(colors(34, 1), cyan);
  EXPECT_EQ(colors(35, 1), (std::set<uint32_t>{colorMagenta, colorBlack}));
  EXPECT_EQ(colors(36, 1), white);

  // The highlight lies under exactly the 91 printed characters of the selected row.
  const int printed = 77 + int(std::string("Level outdated").size());
  // 77 columns stand before the status and "Level outdated" has 14 characters, hence 91. Going on
  // to column 100 shows that the navy stops there and does not fill the row.
  for (int column = 1; column <= 100; ++column) {
    const std::set<uint32_t> cell = colors(10, column);
    EXPECT_EQ(cell.count(colorNavy) == 1, column <= printed) << column;
    // Blank cells between the columns must be navy as well, so black may not appear anywhere
    // within the printed width.
    if (column <= printed) {
      EXPECT_EQ(cell.count(colorBlack), 0u) << column;
    }
  }
  EXPECT_EQ(shown.selectedPath, "./beta.map");
  EXPECT_EQ(shown.selectedName, "beta.map");
  EXPECT_TRUE(shown.mayCompile);
  EXPECT_EQ(pagePixels(0), pagePixels(1));  // the finished page was shown
}

TEST_F(ScreenLayoutTest, Utf8NamesTakeOneCellPerCharacterAndKeepTheColumnsInPlace) {
  const time_t july = localTime(2012, 7, 4, 18);
  struct Case {
    const char* what;
    std::string file, shown;  // the name as listed, and its cells as glyph bytes
  };
  // Listed in the order the browser sorts them, since case k is expected on row 9 + k. The
  // literals are split after some hex escapes because a following letter such as b or e is itself
  // a hex digit and would be read as part of the escape.
  const Case cases[] = {
      // The 24th cell is a two-byte character: it is kept whole, not cut in half.
      {"cut inside a character",
       std::string(23, 'a') + "\xc3\xbc"
                              "ber.map",
       std::string(23, 'a') + "\x81"},
      {"several characters",
       "caf\xc3\xa9_\xc3\xbc"
       "ber_stra\xc3\x9f"
       "e.map",
       "caf\x82_\x81"
       "ber_stra\xe1"
       "e"},
      {"umlaut", "h\xc3\xb6hle.map", "h\x94hle"},
      {"no glyph",
       "\xe2\x82\xac"
       "uro.map",
       "\xfe"
       "uro"},
      {"not UTF-8", "\xe9t\xe9.map", "\xe9t\xe9"},
  };
  for (const Case& c : cases) writeFile(c.file, "", july);
  view.selectedIndex = 3;
  const std::vector<uint32_t>& page = drawPass();
  const std::string rest = " 7/ 4/2012    --/--/----      Not applicable     Needs to be compiled";
  for (int k = 0; k < int(std::size(cases)); ++k) {
    SCOPED_TRACE(cases[k].what);
    const std::string& glyphs = cases[k].shown;
    // The expected name has one byte per cell, so padding by its size to 28 is right here. The
    // first name fills 24 cells and gets 4 spaces, although it takes 25 bytes in UTF-8.
    EXPECT_EQ(trimmedRow(page, 9 + k), glyphs + spaces(28 - glyphs.size()) + rest);
  }
  // The highlight ends with the status, counted in characters.
  for (int column = 1; column <= 100; ++column) {
    // Row 11 is the third map, höhle. Its status "Needs to be compiled" has 20 characters after
    // the 77 columns before it, so the navy must end at column 97.
    EXPECT_EQ(colors(11, column).count(colorNavy) == 1, column <= 97) << column;
  }
  // The name itself is used byte for byte.
  EXPECT_EQ(shown.selectedPath, "h\xc3\xb6hle.map");
}

TEST_F(ScreenLayoutTest, AttributeHeaderAndCountColumn) {
  const time_t t = localTime(2012, 7, 4);
  std::string many;
  // Enough matching lines to need a thousands separator in the count column.
  for (int k = 0; k < 1234; ++k) many += "\"radius\" \"12\"\r\n";
  writeFile("many.map", many, t);
  writeFile("one.map", "{\r\n\"radius\" \"1\"\r\n}\r\n", t);
  writeFile("zero.map", "{\r\n}\r\n", t);
  view.attribute = "radius";
  const std::vector<uint32_t>& page = drawPass();
  EXPECT_EQ(trimmedRow(page, 1), "Tiltworld Map Compiler UI (bakeUI) " BAKEUI_VERSION
                                 " - Scanned for attribute \"radius\"");
  // Skipping 56 characters drops the name and both dates. The attribute column stays 21 wide
  // whatever the count: "instance" gets one more space after it than "instances", which keeps the
  // status at column 78.
  EXPECT_EQ(trimmedRow(page, 9).substr(56), "   1,234 instances   Needs to be compiled");
  EXPECT_EQ(trimmedRow(page, 10).substr(56), "       1 instance    Needs to be compiled");
  EXPECT_EQ(trimmedRow(page, 11).substr(56), "       0 instances   Needs to be compiled");
  // Column 60 holds the 1 of "1,234" and column 64 the lone 0, because counts are aligned on their
  // last digit.
  EXPECT_EQ(colors(9, 60), (std::set<uint32_t>{colorYellow, colorNavy}));
  EXPECT_EQ(colors(11, 64), (std::set<uint32_t>{colorYellow, colorBlack}));
}

// Passes one after another on the same screen, each with something else changed: every row
// shows the pass's own filter, attribute and selection, nothing kept from the one before.
TEST_F(ScreenLayoutTest, EachPassDrawsItsOwnFilterAttributeAndSelection) {
  const time_t t = localTime(2012, 7, 4);
  writeFile("alpha.map", "{\r\n\"radius\" \"1\"\r\n}\r\n", t);
  writeFile("alpha.sol", "", t);
  writeFile("beta.map", "{\r\n}\r\n", t);
  view.filter = "./";
  // firstRowEnd is row 9 from column 57 on, the attribute and status columns. From one entry to
  // the next the selection, the attribute or the filter changes, and the last filter matches
  // nothing after passes that did list maps.
  const struct {
    std::string filter, attribute;
    uint32_t selected;
    std::string title, header, firstRowEnd, count, message;
  } passes[] = {
      {"./", "", 1, "Available levels (./*.map)", " - No attributes being scanned",
       "  Not applicable     Level up-to-date", "2 map files found",
       "Selected level is already up-to-date. You may recompile by pressing the ENTER key."},
      {"./", "", 2, "Available levels (./*.map)", " - No attributes being scanned",
       "  Not applicable     Level up-to-date", "2 map files found",
       "Level has never been compiled yet. You should compile by pressing the ENTER key."},
      {"./", "radius", 2, "Available levels (./*.map)", " - Scanned for attribute \"radius\"",
       "       1 instance    Level up-to-date", "2 map files found",
       "Level has never been compiled yet. You should compile by pressing the ENTER key."},
      {"./b", "radius", 1, "Available levels (./b*.map)", " - Scanned for attribute \"radius\"",
       "       0 instances   Needs to be compiled", "1 map files found",
       "Level has never been compiled yet. You should compile by pressing the ENTER key."},
      {"./b", "", 1, "Available levels (./b*.map)", " - No attributes being scanned",
       "  Not applicable     Needs to be compiled", "1 map files found",
       "Level has never been compiled yet. You should compile by pressing the ENTER key."},
      {"./none", "", 1, "Available levels (./none*.map)", " - No attributes being scanned", "", "",
       "No map files exist. Adjust your filter, or make a new level/hole."},
  };
  for (const auto& pass : passes) {
    view.filter = pass.filter;
    view.attribute = pass.attribute;
    view.selectedIndex = pass.selected;
    const std::vector<uint32_t>& page = drawPass();
    const std::string firstRow = trimmedRow(page, 9);
    EXPECT_EQ(trimmedRow(page, 1),
              "Tiltworld Map Compiler UI (bakeUI) " BAKEUI_VERSION + pass.header);
    EXPECT_EQ(trimmedRow(page, 7), pass.title);
    // An empty list leaves row 9 empty, and substr(56) would throw on a string shorter than that,
    // so a short row is compared whole.
    EXPECT_EQ(firstRow.size() < 56 ? firstRow : firstRow.substr(56), pass.firstRowEnd)
        << pass.filter << " " << pass.attribute;
    EXPECT_EQ(trimmedRow(page, 34), pass.count);
    EXPECT_EQ(trimmedRow(page, 35), pass.message) << pass.selected;
    EXPECT_EQ(trimmedRow(page, 36), commandLine);
  }
}

TEST_F(ScreenLayoutTest, EmptyListLeavesTheListAreaAndCountRowEmpty) {
  writeFile("a.map", "", localTime(2012, 7, 4));
  setColor(colorWhite, colorBlack, keepNone);
  // Row 20 lies in the list area and no row of this pass is printed there, so the text can only
  // vanish if the page is cleared.
  locate(20, 1);
  printText("stale text from an earlier pass", false);
  view.filter = "nothing";
  const std::vector<uint32_t>& page = drawPass();
  EXPECT_EQ(trimmedRow(page, 7), "Available levels (nothing*.map)");
  // Row 34 is included: with no maps the count is left out altogether, not printed as zero.
  for (int row = 9; row <= 34; ++row) EXPECT_EQ(trimmedRow(page, row), "") << row;
  EXPECT_EQ(trimmedRow(page, 35),
            "No map files exist. Adjust your filter, or make a new level/hole.");
  EXPECT_EQ(trimmedRow(page, 36), commandLine);
  EXPECT_FALSE(shown.mayCompile);
}

TEST_F(ScreenLayoutTest, LongBaseNameIsCutToTwentyFourCharacters) {
  // The base name has 30 characters. The first 24, up to x, remain, and four spaces still separate
  // them from the date.
  writeFile("abcdefghijklmnopqrstuvwxyz0123.map", "", localTime(2011, 12, 25));
  const std::vector<uint32_t>& page = drawPass();
  EXPECT_EQ(trimmedRow(page, 9).substr(0, 42), "abcdefghijklmnopqrstuvwx    12/25/2011    ");
}

TEST_F(ScreenLayoutTest, DateSerialZeroPrintsAsTheCalendarsDayZero) {
  drawHeader("");
  LevelRow row;
  row.baseName = "ghost";
  // Both dates keep their default value. A level without its compiled file shows --/--/----
  // instead, so this flag is needed for the second date to print.
  row.compiledExists = true;
  locate(9, 1);
  startLevelRow(false);
  printLevelRow(row, LevelStatus::UpToDate, "");
  // No endPage has run here, so the row is only on the work page.
  EXPECT_EQ(trimmedRow(workPage(), 9), "ghost" + spaces(23) +
                                           "12/30/1899    12/30/1899      Not applicable     " +
                                           "Level up-to-date");
  // printLevelRow leaves the cursor at the start of the next row.
  EXPECT_EQ(screen.cursorRow, 10);
  EXPECT_EQ(screen.cursorColumn, 1);
}

TEST_F(ScreenLayoutTest, BottomLineCountsCharactersAndCoversTheWholeRow) {
  locate(textRows, 1);
  // Fills the row first, so any cell that drawBottomLine failed to cover would still show an x.
  printGlyphs(std::string(textColumns, 'x'));
  drawBottomLine("Compile failed: h\xc3\xb6hle.map", colorLightRed);
  EXPECT_EQ(pageRowText(workPage(), textRows), "Compile failed: h\x94hle.map" + spaces(75));
  // 101 characters in 103 bytes. The cut at column 100 keeps the dashes and the first é as one
  // whole glyph; a cut by bytes would split it.
  drawBottomLine(std::string(99, '-') + "\xc3\xa9\xc3\xa9", colorLightRed);
  EXPECT_EQ(pageRowText(workPage(), textRows), std::string(99, '-') + "\x82");
}

TEST_F(ScreenLayoutTest, ControlBytesInANameShowAsGlyphsAndThePageKeepsItsRows) {
  const time_t july = localTime(2012, 7, 4, 18);
  // The x in the second place is what the loop below replaces with each control byte. omega
  // follows on the next row, so a byte acting as a line feed or tab would show up there too.
  writeFile("axz.map", "", july);
  writeFile("omega.map", "", july);
  view.filter = "./";
  std::vector<std::string> reference;
  for (int row = 1; row <= textRows; ++row) reference.push_back(pageRowText(drawPass(), row));
  ASSERT_EQ(reference[8].substr(0, 3), "axz");

  std::string previous = "axz.map";
  std::vector<int> controls;
  // Zero is left out because it would end the file name.
  for (int byte = 1; byte < 32; ++byte) controls.push_back(byte);
  controls.push_back(127);
  for (const int byte : controls) {
    const std::string name = std::string("a") + char(byte) + "z.map";
    // Renaming keeps the map's modification time, so the dates on the row still match the
    // reference.
    ASSERT_EQ(rename(previous.c_str(), name.c_str()), 0) << byte;
    previous = name;
    const std::vector<uint32_t>& page = drawPass();
    for (int row = 1; row <= textRows; ++row) {
      std::string text = pageRowText(page, row);
      if (row == 9) text[1] = 'x';  // read apart below: an inverse glyph reads as its pair
      EXPECT_EQ(text, reference[row - 1]) << "byte " << byte << ", row " << row;
    }
    // Its own glyph in one cell, white on the selection's navy.
    for (int y = 0; y < cellHeight; ++y) {
      for (int x = 0; x < cellWidth; ++x) {
        // The leftmost pixel of a glyph row is its highest bit, so 0x80 shifted right by x picks
        // pixel x.
        const uint32_t ink = (fontGlyphs[byte][y] & (0x80 >> x)) ? colorWhite : colorNavy;
        // The cell at row 9, column 2: eight text rows above it and one cell to its left.
        ASSERT_EQ(page[(8 * cellHeight + y) * screenWidth + cellWidth + x], ink)
            << "byte " << byte << ", pixel " << x << "," << y;
      }
    }
  }
}

// A filter read from the settings file, or a set's directory name, may hold any byte.
TEST_F(ScreenLayoutTest, ControlBytesInTheFilterShowAsGlyphsOnItsOwnRow) {
  for (const char byte : {'\a', '\b', '\t', '\n', '\r'}) {
    view.filter = std::string("./a") + byte + "b/";
    const std::vector<uint32_t>& page = drawPass();
    // The glyphs of 8 and 10 are those of 7 and 9 inverted, and read back as them.
    const char readsAs = byte == '\b' ? '\a' : byte == '\n' ? '\t' : byte;
    const std::string title = std::string("Available levels (./a") + readsAs + "b/*.map)";
    // Compared untrimmed to the last column, so nothing may be lost or moved after the control
    // byte. The column titles checked next would be displaced if a line feed were obeyed.
    EXPECT_EQ(pageRowText(page, levelsTitleRow), title + spaces(textColumns - title.size()))
        << int(byte);
    EXPECT_EQ(trimmedRow(page, levelsTitleRow + 1).substr(0, 4), "File") << int(byte);
  }
}

// A map too big to count while the user waits, whose cache name another user made a directory:
// Ctrl+C stops the count, its row says so, and every other key stays pending.
TEST_F(ScreenLayoutTest, CtrlCStopsACountAndItsRowShowsNotScanned) {
  const time_t t = localTime(2012, 7, 4);
  writeFile("huge.map", "", t);
  // 64 shifted by 30 is 64 GiB, too large for an int, so the cast to off_t comes before the shift.
  ASSERT_EQ(truncate("huge.map", off_t(64) << 30), 0);  // sparse: reads as zeros for a long time
  ASSERT_EQ(mkdir(".huge-radius.dat", 0755), 0);
  writeFile("small.map", "\"radius\" \"1\"\n\"radius\" \"2\"\n", t);
  writeFile(".small-radius.dat", "2\r\n", t);
  view.attribute = "radius";
  queueKey(keyDown);
  queueKey(keyCtrlC);
  const std::vector<uint32_t>& page = drawPass();
  EXPECT_EQ(trimmedRow(page, 9).substr(56), "  Not scanned        Needs to be compiled");
  EXPECT_EQ(trimmedRow(page, 10).substr(56), "       2 instances   Needs to be compiled");
  // The Down key queued ahead of Ctrl+C is still there, and the empty read after it shows that
  // Ctrl+C itself was used up.
  EXPECT_EQ(readKey(), keyDown);
  EXPECT_EQ(readKey(), "");
}

// The close button stops a count too, and stays pending for the command loop to end on.
TEST_F(ScreenLayoutTest, CloseButtonStopsACountAndStaysPending) {
  writeFile("huge.map", "", localTime(2012, 7, 4));
  ASSERT_EQ(truncate("huge.map", off_t(64) << 30), 0);
  view.attribute = "radius";
  queueKey(keyClose);
  const std::vector<uint32_t>& page = drawPass();
  EXPECT_EQ(trimmedRow(page, 9).substr(56), "  Not scanned        Needs to be compiled");
  // Unlike Ctrl+C, the key that stopped the count can still be read after the pass.
  EXPECT_EQ(readKey(), keyClose);
}

// A map whose cache cannot be written is counted once while it stays the same: a map given
// other lines of the same size under its old time keeps the count first taken.
TEST_F(ScreenLayoutTest, AMapWhoseCacheCannotBeWrittenIsCountedOnceAndSaysSo) {
  const time_t t = localTime(2012, 7, 4);
  writeFile("blocked.map", "\"radius\" \"1\"\n\"radius\" \"2\"\n", t);
  // A directory under the cache's name keeps the cache file from being written. The row reports
  // this with a "!" that takes the place of one space, so the status does not move.
  ASSERT_EQ(mkdir(".blocked-radius.dat", 0755), 0);
  view.attribute = "radius";
  EXPECT_EQ(trimmedRow(drawPass(), 9).substr(56), "       2 instances ! Needs to be compiled");

  struct stat before;
  ASSERT_EQ(stat("blocked.map", &before), 0);
  writeFile("blocked.map", "\"radius\" \"1\"\n\"origin\" \"2\"\n");
  // The access time comes first, then the modification time, as utimensat expects. "origin" is as
  // long as "radius", so the size matches as well. The change time cannot be set back, so the 2
  // expected below also shows that it does not cause a new count.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, "blocked.map", times, 0), 0);
  EXPECT_EQ(trimmedRow(drawPass(), 9).substr(56), "       2 instances ! Needs to be compiled");

  // A new time is a new map; a cache name set free takes the count again.
  setFileTime("blocked.map", t + 60);
  // Only one "radius" line is left in the file, so the 1 proves that it was read again.
  EXPECT_EQ(trimmedRow(drawPass(), 9).substr(56), "       1 instance  ! Needs to be compiled");
  ASSERT_EQ(rmdir(".blocked-radius.dat"), 0);
  // The map is unchanged since the last pass, yet the "!" goes and the cache file now appears,
  // holding the count and a line end.
  EXPECT_EQ(trimmedRow(drawPass(), 9).substr(56), "       1 instance    Needs to be compiled");
  EXPECT_EQ(readFile(".blocked-radius.dat"), "1\r\n");
}
