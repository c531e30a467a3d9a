/*
 * Drives the compiler output view through a headless screen and compares the rows it leaves on the
 * visible page with expected texts. The tests build CompileRecords by hand, then either call
 * openOutputView, outputViewKey and drawOutputView one by one, or queue keys in
 * headless.window.script and let showOutputView run its own loop. Row 1 is the header, rows 2 to
 * 36 hold output and row 37 the keys with the position. A queued script has to end in a key that
 * leaves or closes, as the show functions return on nothing else.
 */
#include "app/compile/output_view.h"

#include <gtest/gtest.h>

#include <string>

#include "app/command_loop.h"
#include "app/key_list.h"
#include "testing/glyph_match.h"
#include "testing/headless_screen.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"
#include "testing/working_dir.h"

// The 2450 ms are what the header checks read back as "2.4 s". The warnings count is not filled in
// from the output here, so a test that depends on it sets it afterwards.
static CompileRecord record(const std::string& path, RunEnd end, int code,
                            const std::string& output) {
  CompileRecord made;
  made.mapPath = path;
  made.run.end = end;
  made.run.code = code;
  made.run.duration = std::chrono::milliseconds(2450);
  appendOutput(made.run.output, output.data(), output.size());
  return made;
}

static bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}
static bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

static std::string numbered(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Drawing goes to page 1 while page 0 is the visible one, so shown() and inkOf() see what a draw
// brought over to the visible page, not what was left on the work page. inkOf() looks at column 1
// alone and so judges a row by its first glyph.
struct OutputViewTest : ::testing::Test {
  HeadlessScreen headless;
  void SetUp() override {
    ASSERT_TRUE(headless.opened);
    setPages(1, 0);
  }
  static std::string shown(int row) { return trimmedRow(pagePixels(screen.visiblePage), row); }
  static Color inkOf(int row) {
    Color foreground, background;
    cellColors(pagePixels(screen.visiblePage), row, 1, foreground, background);
    return foreground;
  }
};

TEST_F(OutputViewTest, WithoutACompileItSaysSo) {
  const CompileRecords none;
  drawOutputView(openOutputView(none), none);
  EXPECT_EQ(shown(1), "Compiler output");
  EXPECT_TRUE(startsWith(shown(3), "No compile yet.")) << shown(3);
  EXPECT_EQ(shown(37), "<ESC> Back");
  EXPECT_EQ(inkOf(1), colorCyan);
}

// Run order is a, b, c, but b (exit status 3) and c (a signal) failed, so the view goes b, c, a
// and opens at b as 1 of 3. The carriage return in "10%\r100%" makes one row, of which the last
// state is left.
TEST_F(OutputViewTest, FailedCompilesComeFirstWithTroubleLinesInYellow) {
  const CompileRecords records = {
      record("levels/a.map", RunEnd::Exited, 0, "bake.exe: wrote levels/a.sol\n"),
      record("levels/b.map", RunEnd::Exited, 3,
             "bake.exe: compiling\nbake.exe: error: unknown material\n10%\r100%\n"),
      record("levels/c.map", RunEnd::Signalled, 11, ""),
  };
  OutputView view = openOutputView(records);
  drawOutputView(view, records);
  EXPECT_TRUE(startsWith(shown(1), "levels/b.map  exit status 3  2.4 s  started ")) << shown(1);
  EXPECT_TRUE(endsWith(shown(1), "  (1 of 3)")) << shown(1);
  EXPECT_EQ(inkOf(1), colorCyan);
  EXPECT_EQ(shown(2), "bake.exe: compiling");
  EXPECT_EQ(inkOf(2), colorWhite);
  EXPECT_EQ(shown(3), "bake.exe: error: unknown material");
  EXPECT_EQ(inkOf(3), colorYellow);
  EXPECT_EQ(shown(4), "100%");
  EXPECT_TRUE(endsWith(shown(37), "  rows 1-3 of 3")) << shown(37);
  struct Step {
    Key key;
    const char* header;  // how row 1 begins afterwards
  };
  // Starts at b: Left has nowhere to go, Right reaches c, Tab reaches a, Right stays at that end,
  // and Shift+Tab goes back to c. Neither end wraps round. The steps build on each other, so their
  // order matters.
  const Step steps[] = {
      {keyLeft, "levels/b.map  exit status 3"}, {keyRight, "levels/c.map  killed by signal 11"},
      {keyTab, "levels/a.map  exit status 0"},  {keyRight, "levels/a.map  exit status 0"},
      {keyShiftTab, "levels/c.map  killed by"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(outputViewKey(view, records, step.key), ViewAction::Stay);
    drawOutputView(view, records);
    EXPECT_TRUE(startsWith(shown(1), step.header)) << shown(1);
  }
  // The last step ends on c.map, whose record has no output: the rows stay empty and the position
  // text says so instead of giving a range.
  EXPECT_EQ(shown(2), "");
  EXPECT_TRUE(endsWith(shown(37), "  no output")) << shown(37);
}

// Widths count in characters, not bytes: the 101 two-byte characters fill one row of 100 and put
// one on the next, which with the lines before and after makes 4 rows. Expected texts are in the
// screen's own one-byte glyph codes, so \xc3\xb6 in the output is looked for as \x94.
TEST_F(OutputViewTest, UTF8OutputShowsOneGlyphPerCharacter) {
  std::string wide;  // 101 cells in 202 bytes
  for (int i = 0; i < 101; ++i) wide += "\xc3\xa9";
  const std::string output =
      "bake.exe: h\xc3\xb6hle.map: unknown material \"mtrl/stra\xc3\x9f"
      "e\"\n" +
      wide + "\n\xe2\x9c\x93 done \x80\n";
  const CompileRecords records = {record("h\xc3\xb6hle.map", RunEnd::Exited, 0, output)};
  drawOutputView(openOutputView(records), records);
  EXPECT_TRUE(startsWith(shown(1), "h\x94hle.map  exit status 0")) << shown(1);
  // The literal is split before its last e because a hex escape takes in every hex digit that
  // follows, and e is one.
  EXPECT_EQ(shown(2),
            "bake.exe: h\x94hle.map: unknown material \"mtrl/stra\xe1"
            "e\"");
  EXPECT_EQ(inkOf(2), colorYellow);
  EXPECT_EQ(shown(3), std::string(100, '\x82'));
  EXPECT_EQ(shown(4), "\x82");
  EXPECT_EQ(shown(5), "\xfe done \x80");  // a character without a glyph, then a bad byte
  EXPECT_TRUE(endsWith(shown(37), "  rows 1-4 of 4")) << shown(37);
  EXPECT_EQ(keptOutputText(records[0].run.output), output);  // only the view decodes
}

TEST_F(OutputViewTest, ScrollingStaysWithinTheOutput) {
  const CompileRecords records = {record("a.map", RunEnd::Exited, 1, numbered(100))};
  OutputView view = openOutputView(records);
  struct Step {
    Key key;
    const char* topRow;
  };
  // With 100 lines and 35 rows the top row can be at most 65. The second Page Down would go from
  // 36 to 71 and stops at 65; the last Page Up would go from 30 to -5 and stops at 0.
  const Step steps[] = {
      {keyUp, "line 0"},        {keyDown, "line 1"},  {keyPageDown, "line 36"},
      {keyPageDown, "line 65"}, {keyDown, "line 65"}, {keyPageUp, "line 30"},
      {keyHome, "line 0"},      {keyEnd, "line 65"},  {keyPageUp, "line 30"},
      {keyPageUp, "line 0"},
  };
  for (const Step& step : steps) {
    outputViewKey(view, records, step.key);
    drawOutputView(view, records);
    EXPECT_EQ(shown(2), step.topRow);
  }
  outputViewKey(view, records, keyEnd);
  drawOutputView(view, records);
  EXPECT_EQ(shown(36), "line 99");
  EXPECT_TRUE(endsWith(shown(37), "  rows 66-100 of 100")) << shown(37);
}

// Position texts of 25 characters and more once took the keys row's width below zero.
TEST_F(OutputViewTest, AnyNumberOfRowsKeepsTheKeysRowWhole) {
  struct Case {
    const char* name;
    std::string output;
    const char* lastRow;  // row 36 after End
    const char* position;
  };
  // After End the range covers the last 35 rows, so 20000 rows give 19966-20000. Rows are counted
  // as the view lays them out: the second case has no line break at all and still makes 20973.
  const Case cases[] = {
      {"20,000 lines", numbered(20000), "line 19999", "rows 19966-20000 of 20000"},
      {"300 KB of tabs", std::string(300 * 1024, '\t'), "", "rows 20939-20973 of 20973"},
      {"tabs kept whole", std::string(100000, '\t') + "x\n" + std::string(150000, '\t'), "",
       "rows 19967-20001 of 20001"},
  };
  for (const Case& c : cases) {
    const CompileRecords records = {record("a.map", RunEnd::Exited, 1, c.output)};
    // The second End undoes the Page Up and Down before it, so the last page drawn is the end of
    // the output; F5 then returns false.
    headless.window.script = {keyEnd, keyPageUp, keyDown, keyEnd, keyF5};
    EXPECT_FALSE(showOutputView(records)) << c.name;
    EXPECT_EQ(shown(36), c.lastRow) << c.name;
    const std::string keys = shown(37);
    // The position ends in a digit at the right edge, so trimming takes nothing off it and the
    // size is the full width less the last cell.
    EXPECT_EQ(keys.size(), size_t(textColumns) - 1) << c.name << ": " << keys;
    EXPECT_TRUE(startsWith(keys, "<Up/Down/PgUp/PgDn/Home/End> Scroll")) << c.name << ": " << keys;
    EXPECT_TRUE(endsWith(keys, std::string("  ") + c.position)) << c.name << ": " << keys;
  }
}

// The two ways out differ in the result: Leave makes showOutputView return false, Close makes it
// return true so that a caller can end as well. A stopped run shows "stopped" in its header and
// not its code 0.
TEST_F(OutputViewTest, EscapeAndF5LeaveTheCloseButtonEndsAndF12SavesTheView) {
  const CompileRecords records = {record("a.map", RunEnd::Stopped, 0, "half way\n")};
  OutputView view = openOutputView(records);
  EXPECT_EQ(outputViewKey(view, records, keyEscape), ViewAction::Leave);
  EXPECT_EQ(outputViewKey(view, records, keyF5), ViewAction::Leave);
  EXPECT_EQ(outputViewKey(view, records, keyClose), ViewAction::Close);
  ScratchDir dir;
  const SavedWorkingDir savedDir;
  // The screenshot is written under a relative name, so the directory has to change first; the
  // assertion ends the test before F12 if that fails.
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  headless.window.script = {keyF12, keyDown, keyF5};
  EXPECT_FALSE(showOutputView(records));
  EXPECT_EQ(std::filesystem::file_size(dir / "shot.bmp"), 1440054u);
  headless.window.script = {keyClose};
  EXPECT_TRUE(showOutputView(records));
  EXPECT_TRUE(startsWith(shown(1), "a.map  stopped  2.4 s")) << shown(1);
}

TEST_F(OutputViewTest, KeyListShowsEveryKeyAndAnyKeyReturns) {
  headless.window.script = {"x"};
  EXPECT_FALSE(showKeyList(keyListLines()));
  std::string page;
  // A line break goes between rows, so a text that ran over onto a second row would not be found:
  // each entry's keys and its description must fit in one row.
  for (int row = 1; row <= textRows; ++row) page += shown(row) + "\n";
  for (const KeyListLine& line : keyListLines()) {
    EXPECT_NE(page.find(line.keys), std::string::npos) << line.keys;
    EXPECT_NE(page.find(line.what), std::string::npos) << line.what;
  }
  // The loop above compares the list with itself and would not notice an entry gone from it; these
  // names are written out for that.
  for (const char* key : {"Ctrl+C", "F5", "F1", "Close button", "Tab, Shift+Tab"}) {
    EXPECT_NE(page.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(shown(37), "Press any key to return");
  headless.window.script = {keyClose};
  EXPECT_TRUE(showKeyList(keyListLines()));
}

// Runs 2 and 4 failed, the stopped one in spite of its code 0; runs 1 and 5 warned; 0 and 3 are
// plain. Run 2's five warnings do not list it twice, because failure is decided first. Needs no
// screen, as only the order is looked at.
TEST(OutputViewOrder, FailedFirstThenWarnedThenTheRestEachInRunOrder) {
  CompileRecords records;
  const struct {
    RunEnd end;
    int code;
    size_t warnings;
  } runs[] = {{RunEnd::Exited, 0, 0}, {RunEnd::Exited, 0, 2},  {RunEnd::Exited, 1, 5},
              {RunEnd::Exited, 0, 0}, {RunEnd::Stopped, 0, 0}, {RunEnd::Exited, 0, 1}};
  for (const auto& run : runs) {
    records.push_back(record("m.map", run.end, run.code, ""));
    records.back().warnings = run.warnings;
  }
  EXPECT_EQ(openOutputView(records).order, (std::vector<size_t>{2, 4, 1, 5, 0, 3}));
}
