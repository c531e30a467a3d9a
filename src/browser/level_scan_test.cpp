#include "browser/level_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "browser/screen_layout.h"
#include "platform/files/path_helpers.h"
#include "testing/browser_test.h"
#include "testing/file_calls.h"

static const char* const noMapsMessage =
    "No map files exist. Adjust your filter, or make a new level/hole.";

TEST(FilterDirOf, UpToTheLastSeparatorOfEitherKind) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"hole", ""},
      {"./", "./"},
      {"/", "/"},
      {"levels/", "levels/"},
      {"levels\\sub/ab", "levels\\sub/"},
      {"levels/sub\\ab", "levels/sub\\"},
      {"a/b/c", "a/b/"},
  };
  for (const auto& [filter, dir] : cases) EXPECT_EQ(filterDirOf(filter), dir) << filter;
}

TEST(NamedLevelRow, NamesDerivedFromTheListedName) {
  LevelRow row = namedLevelRow("hole01.map", "");
  EXPECT_EQ(row.baseName, "hole01");
  EXPECT_EQ(row.compiledName, "hole01.sol");
  EXPECT_EQ(row.cacheName, "");  // no attribute: no cache file is named

  row = namedLevelRow("hole01.map", "radius");
  EXPECT_EQ(row.cacheName, ".hole01-radius.dat");

  row = namedLevelRow(".map", "radius");
  EXPECT_EQ(row.baseName, "");
  EXPECT_EQ(row.compiledName, ".sol");
  EXPECT_EQ(row.cacheName, ".-radius.dat");
}

// The rows 1..count that a pass draws, as [first, last]; {0, 0} when none.
static std::pair<uint32_t, uint32_t> drawnRange(uint32_t count, uint32_t selected,
                                                uint32_t previous, bool capped) {
  const uint32_t start = drawnSpanStart(selected, previous, count);
  std::vector<uint32_t> drawn;
  for (uint32_t i = 1; i <= count; ++i) {
    if (capped ? rowDrawn(i, selected, previous, start) : rowInWindow(i, selected, previous)) {
      drawn.push_back(i);
    }
  }
  if (drawn.empty()) return {0, 0};
  for (size_t k = 1; k < drawn.size(); ++k) EXPECT_EQ(drawn[k], drawn[k - 1] + 1) << "a gap";
  return {drawn.front(), drawn.back()};
}

TEST(WindowRule, UnchangedCountDrawsTheTableRowsWithAndWithoutTheCap) {
  struct Case {
    uint32_t count, selected, first, last;
  };
  const Case cases[] = {
      {100, 1, 1, 25},
      {100, 13, 1, 25},
      {100, 14, 2, 26},
      {100, 50, 38, 62},
      {100, 87, 75, 99},
      {100, 88, 76, 100},
      {100, 100, 76, 100},
      {40, 1, 1, 25},
      {40, 40, 16, 40},
      {40, 28, 16, 40},
      {40, 27, 15, 39},
      {10, 1, 1, 10},
      {10, 10, 1, 10},
      {25, 25, 1, 25},
      {25, 1, 1, 25},
      {26, 26, 2, 26},
      {1, 1, 1, 1},
      // The selection left beyond the end after maps vanished: the last rows stay drawn.
      {50, 100, 26, 50},
      {13, 26, 1, 13},
  };
  for (const Case& c : cases) {
    const std::pair<uint32_t, uint32_t> expected{c.first, c.last};
    EXPECT_EQ(drawnRange(c.count, c.selected, c.count, false), expected)
        << c.count << " maps, selection " << c.selected;
    EXPECT_EQ(drawnRange(c.count, c.selected, c.count, true), expected)
        << c.count << " maps, selection " << c.selected << ", capped";
  }
}

TEST(WindowRule, ChangedCountIsCappedToTwentyFiveRowsAroundTheSelection) {
  struct Case {
    uint32_t count, selected, previous, admittedFirst, admittedLast, drawnFirst, drawnLast;
  };
  const Case cases[] = {
      {100, 1, 0, 1, 25, 1, 25},          // the very first pass
      {100, 1, 13, 1, 37, 1, 25},         // from exactly 13 maps to a longer list
      {110, 100, 100, 76, 110, 76, 100},  // maps added while the last row is selected
      {110, 95, 100, 76, 110, 76, 100},
      {50, 95, 100, 0, 0, 0, 0},  // maps removed: the selection is gone
  };
  for (const Case& c : cases) {
    const std::pair<uint32_t, uint32_t> admitted{c.admittedFirst, c.admittedLast};
    const std::pair<uint32_t, uint32_t> drawn{c.drawnFirst, c.drawnLast};
    EXPECT_EQ(drawnRange(c.count, c.selected, c.previous, false), admitted)
        << c.count << " maps, selection " << c.selected << ", previous " << c.previous;
    EXPECT_EQ(drawnRange(c.count, c.selected, c.previous, true), drawn)
        << c.count << " maps, selection " << c.selected << ", previous " << c.previous;
  }
}

TEST(WindowRule, SelectionBeyondThePreviousCountIsDrawnWhenItExists) {
  struct Case {
    uint32_t count, selected, previous, first, last;
  };
  const Case cases[] = {
      {40, 30, 20, 6, 30},       // maps vanished for a pass and came back
      {40, 40, 20, 16, 40},      // the last row selected
      {45, 30, 0, 18, 42},       // the first pass: only the selection's own rows are admitted
      {29, 30, 20, 1, 25},       // the selection is gone: the lowest rows stay drawn
      {200, 150, 20, 138, 162},  // far beyond: only the rows around the selection are admitted
      {80, 51, 13, 39, 63},      // no gap between the rows near the old end and the selection
      {26, 26, 25, 2, 26},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drawnRange(c.count, c.selected, c.previous, true),
              (std::pair<uint32_t, uint32_t>{c.first, c.last}))
        << c.count << " maps, selection " << c.selected << ", previous " << c.previous;
  }
  // Every count, selection and previous count: at most 25 rows without a gap, the selected row
  // among them whenever it exists, and an unchanged count draws min(N, 25) rows.
  for (uint32_t count = 0; count <= 60; ++count) {
    for (uint32_t selected = 0; selected <= 70; ++selected) {
      for (uint32_t previous = 0; previous <= 60; ++previous) {
        const auto [first, last] = drawnRange(count, selected, previous, true);
        const std::string where = std::to_string(count) + " maps, selection " +
                                  std::to_string(selected) + ", previous " +
                                  std::to_string(previous);
        if (first == 0) {
          EXPECT_FALSE(selected >= 1 && selected <= count) << where;
          continue;
        }
        EXPECT_LE(last - first + 1, 25u) << where;
        if (selected >= 1 && selected <= count) {
          EXPECT_TRUE(first <= selected && selected <= last) << where;
        }
        if (previous == count && selected <= count) {
          EXPECT_EQ(last - first + 1, std::min(count, 25u)) << where;
        }
      }
    }
  }
}

TEST(WindowRule, ClauseThreeNeverHoldsBelowThirteenPreviousMaps) {
  // Signed arithmetic would admit row 30 here; the unsigned p - 13 wraps and refuses it.
  EXPECT_FALSE(rowInWindow(30, 14, 10));
  EXPECT_TRUE(rowInWindow(30, 14, 13));
  EXPECT_FALSE(rowInWindow(38, 14, 13));
  // Selection 0 (after Down in an empty list) still opens the first 25 rows.
  EXPECT_TRUE(rowInWindow(25, 0, 0));
  EXPECT_FALSE(rowInWindow(26, 0, 0));
  EXPECT_EQ(drawnRange(30, 0, 0, true), (std::pair<uint32_t, uint32_t>{1, 25}));
}

TEST(WindowRule, ExtremeIndicesDoNotWrap) {
  const uint32_t top = 0xFFFFFFFFu;
  EXPECT_TRUE(rowInWindow(top, top, top));
  EXPECT_FALSE(rowInWindow(1, top, top));
  const uint32_t start = drawnSpanStart(top, top, top);
  EXPECT_TRUE(rowDrawn(top, top, top, start));
  EXPECT_FALSE(rowDrawn(top - 25, top, top, start));
}

TEST(LevelStatusOf, StatusTable) {
  struct Case {
    bool exists;
    double mapDate, compiledDate;
    BatchKind batch;
    LevelStatus expected;
    int64_t mapTime = 0, compiledTime = 0;  // full precision, within one second
  };
  const double day = 41094.75, earlier = 41094.5;
  const int64_t before = 1'341'419'400'200'000'000, after = 1'341'419'400'700'000'000;
  const BatchKind all = BatchKind::All, outdated = BatchKind::Outdated, none = BatchKind::None;
  const Case cases[] = {
      {false, day, 0, all, LevelStatus::Compiling},
      {false, day, 0, outdated, LevelStatus::Compiling},
      {false, day, 0, none, LevelStatus::NeverCompiled},
      {false, day, day, none, LevelStatus::NeverCompiled},
      {true, day, day, all, LevelStatus::Updating},
      {true, earlier, day, all, LevelStatus::Updating},
      {true, day, day, outdated, LevelStatus::UpToDate},
      {true, earlier, day, outdated, LevelStatus::UpToDate},
      {true, day, earlier, outdated, LevelStatus::Updating},
      {true, day, day, none, LevelStatus::UpToDate},
      {true, earlier, day, none, LevelStatus::UpToDate},
      {true, day, earlier, none, LevelStatus::Outdated},
      // The same second: the full times decide; equal ones count as up to date.
      {true, day, day, none, LevelStatus::Outdated, after, before},
      {true, day, day, outdated, LevelStatus::Updating, after, before},
      {true, day, day, none, LevelStatus::UpToDate, before, after},
      {true, day, day, none, LevelStatus::UpToDate, after, after},
      {false, day, day, none, LevelStatus::NeverCompiled, after, before},
      // Other seconds: the dates decide.
      {true, day, earlier, none, LevelStatus::Outdated, before, after},
      {true, earlier, day, none, LevelStatus::UpToDate, after, before},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    LevelRow row;
    row.compiledExists = c.exists;
    row.mapDate = c.mapDate;
    row.compiledDate = c.compiledDate;
    row.mapTime = c.mapTime;
    row.compiledTime = c.compiledTime;
    EXPECT_EQ(levelStatusOf(row, c.batch), c.expected) << "case " << k;
  }
}

struct LevelScanTest : BrowserTest {
  // The rows a scan hands on, by index: what the browser would draw.
  std::vector<LevelRow> reported;
  BatchKind batch = BatchKind::None;
  // Work on a gathered row before it is drawn; true when it changed the compiled file.
  using RowWork = std::function<bool(const std::string& mapPath, const LevelRow& row)>;
  RowWork work = [](const std::string&, const LevelRow&) { return false; };

  // One pass as the command loop runs it, with the rows read back from the work page.
  void scan() {
    nextPass();
    drawHeader(view.attribute);
    PagePass pass = beginPage(memory, view, shown);
    for (const LevelRow& row : pass.gathered.rows) {
      drawPassRow(pass, view, batch, row, work(mapPathOf(shown, row), row), shown);
    }
    endPage(memory, pass, view, shown);
  }
  // The gathering alone: every row it hands on for drawing.
  uint32_t scanOnly() {
    const GatheredRows gathered = gatherRows(memory, view);
    reported = gathered.rows;
    return gathered.listedCount;
  }
  std::string statusAt(int screenRow) { return trimmedRow(workPage(), screenRow).substr(77); }
  std::string nameAt(int screenRow) {
    return trimmedText(trimmedRow(workPage(), screenRow).substr(0, 24));
  }
};

// Each status as a pass draws it on the selected row: its text and ink, the message under the
// list and whether Enter may compile.
TEST_F(LevelScanTest, EveryStatusIsDrawnWithItsColourAndMessage) {
  const time_t t = localTime(2012, 7, 4);
  struct Case {
    bool compiled;
    time_t mapTime;
    BatchKind batch;
    std::string text;
    Color ink;
    std::string message;
    bool mayCompile;
  };
  const Case cases[] = {
      {true, t, BatchKind::None, "Level up-to-date", colorGreen,
       "Selected level is already up-to-date. You may recompile by pressing the ENTER key.", true},
      {true, t + 60, BatchKind::None, "Level outdated", colorLightRed,
       "Selected level is presently outdated. You should recompile by pressing the ENTER key.",
       true},
      {false, t, BatchKind::None, "Needs to be compiled", colorLightRed,
       "Level has never been compiled yet. You should compile by pressing the ENTER key.", true},
      {true, t, BatchKind::All, "Updating level...", colorYellow,
       "Selected level is being updated.", false},
      {false, t, BatchKind::All, "Compiling level...", colorYellow,
       "Selected level is being compiled.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::remove("a.sol");
    writeFile("a.map", "", c.mapTime);
    if (c.compiled) writeFile("a.sol", "", t);
    batch = c.batch;
    scan();
    EXPECT_EQ(statusAt(9), c.text);
    Color ink = 0, paper = 0;
    cellColors(workPage(), 9, 78, ink, paper);
    EXPECT_EQ(ink, c.ink);
    EXPECT_EQ(trimmedRow(workPage(), 35), c.message);
    EXPECT_EQ(shown.mayCompile, c.mayCompile);
  }
}

TEST_F(LevelScanTest, EmptyFilterListsTheWorkingDirectorysVisibleMaps) {
  const time_t t = localTime(2012, 7, 4);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(mkdir("dir.map", 0755), 0);
  writeFile("b.map", "", t);
  writeFile("A.map", "", t);
  writeFile(".map", "", t);  // hidden by its leading "."
  writeFile("notes.txt", "", t);
  writeFile("sub/c.map", "", t);
  scan();
  EXPECT_EQ(shown.listedCount, 2u);
  EXPECT_EQ(nameAt(9), "A");
  EXPECT_EQ(nameAt(10), "b");
  EXPECT_EQ(trimmedRow(workPage(), 11), "");
  EXPECT_EQ(shown.selectedPath, "A.map");
  EXPECT_TRUE(shown.mayCompile);
  EXPECT_EQ(shown.selectionMessage,
            "Level has never been compiled yet. You should compile by pressing the ENTER key.");
}

TEST_F(LevelScanTest, FilterWithDirectoryListsThatDirectorysMapsWithThePrefix) {
  const time_t t = localTime(2012, 7, 4);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  writeFile("sub/abc.map", "", t);
  writeFile("sub/abc.sol", "", t);
  writeFile("sub/abd.map", "", t);
  writeFile("sub/xab.map", "", t);
  writeFile("abq.map", "", t);
  view.filter = "sub/ab";
  view.selectedIndex = 2;
  scan();
  EXPECT_EQ(shown.listedCount, 2u);
  EXPECT_EQ(nameAt(9), "abc");
  EXPECT_EQ(statusAt(9), "Level up-to-date");  // its compiled file is found in sub/
  EXPECT_EQ(nameAt(10), "abd");
  EXPECT_EQ(statusAt(10), "Needs to be compiled");
  EXPECT_EQ(shown.selectedPath, "sub/abd.map");
  EXPECT_EQ(shown.selectedName, "abd.map");  // what commands reach in the held directory
}

TEST_F(LevelScanTest, NothingMatchingClearsMayCompileAndDrawsNoRow) {
  writeFile("a.map", "", localTime(2012, 7, 4));
  shown.mayCompile = true;
  shown.selectedPath = "a.map";
  view.filter = "zzz";
  scan();
  EXPECT_EQ(shown.listedCount, 0u);
  EXPECT_FALSE(shown.mayCompile);
  EXPECT_EQ(shown.selectionMessage, noMapsMessage);
  EXPECT_EQ(trimmedRow(workPage(), 9), "");

  view.filter = "missing/dir/";
  scan();
  EXPECT_EQ(shown.listedCount, 0u);
  EXPECT_EQ(shown.selectionMessage, noMapsMessage);
}

TEST_F(LevelScanTest, NoSelectedRowLeavesTheSelectionStateAsItWas) {
  writeFile("a.map", "", localTime(2012, 7, 4));
  view.selectedIndex = 5;  // beyond the end, after maps were removed
  shown.selectedPath = "gone.map";
  shown.mayCompile = true;
  shown.selectionMessage = "before";
  scan();
  EXPECT_EQ(shown.listedCount, 1u);
  EXPECT_EQ(shown.selectedPath, "gone.map");
  EXPECT_TRUE(shown.mayCompile);
  EXPECT_EQ(shown.selectionMessage, "before");
}

// The dates shown are those of one second; the full times tell which came first.
TEST_F(LevelScanTest, TheSameSecondIsDecidedByTheFullTimes) {
  const time_t t = localTime(2012, 7, 4, 18, 0, 0);
  writeFile("after.map", "", t, 900000000);
  writeFile("after.sol", "", t, 100000000);  // compiled earlier within the second: saved after
  writeFile("before.map", "", t, 100000000);
  writeFile("before.sol", "", t, 900000000);
  writeFile("equal.map", "", t);
  writeFile("equal.sol", "", t);
  writeFile("late.map", "", t + 1);
  writeFile("late.sol", "", t, 999999999);
  scan();
  const std::pair<const char*, const char*> expected[] = {{"after", "Level outdated"},
                                                          {"before", "Level up-to-date"},
                                                          {"equal", "Level up-to-date"},
                                                          {"late", "Level outdated"}};
  for (int row = 9; const auto& [name, status] : expected) {
    EXPECT_EQ(nameAt(row), name);
    EXPECT_EQ(statusAt(row), status) << name;
    ++row;
  }
}

TEST_F(LevelScanTest, BatchKeysShowTheBatchStatusesWithoutCompiling) {
  const time_t t = localTime(2012, 7, 4);
  writeFile("a.map", "", t);  // up to date
  writeFile("a.sol", "", t);
  writeFile("b.map", "", t + 60);  // outdated
  writeFile("b.sol", "", t);
  writeFile("c.map", "", t);  // never compiled
  struct Case {
    BatchKind batch;
    std::string a, b, c;
    bool mayCompile;
  };
  const Case cases[] = {
      {BatchKind::All, "Updating level...", "Updating level...", "Compiling level...", false},
      {BatchKind::Outdated, "Level up-to-date", "Updating level...", "Compiling level...", false},
      {BatchKind::None, "Level up-to-date", "Level outdated", "Needs to be compiled", true},
  };
  for (const Case& c : cases) {
    batch = c.batch;
    view.selectedIndex = 2;
    scan();
    EXPECT_EQ(statusAt(9), c.a);
    EXPECT_EQ(statusAt(10), c.b);
    EXPECT_EQ(statusAt(11), c.c);
    EXPECT_EQ(shown.mayCompile, c.mayCompile);
    EXPECT_EQ(
        shown.selectionMessage,
        statusInfo(c.mayCompile ? LevelStatus::Outdated : LevelStatus::Updating).selectionMessage);
  }
  EXPECT_FALSE(fileExists("c.sol"));
}

// Forty maps map01 .. map40, all written at one time.
static void writeFortyMaps(const std::string& content) {
  for (int k = 1; k <= 40; ++k) {
    char name[16];
    snprintf(name, sizeof name, "map%02d.map", k);
    writeFile(name, content, localTime(2012, 7, 4));
  }
}

TEST_F(LevelScanTest, FortyMapsWithTheLastSelectedDrawRowsSixteenToForty) {
  writeFortyMaps("");
  shown.listedCount = 40;  // the previous pass saw the same forty
  view.selectedIndex = 40;
  scan();
  EXPECT_EQ(shown.listedCount, 40u);
  for (int k = 16; k <= 40; ++k) {
    char name[16];
    snprintf(name, sizeof name, "map%02d", k);
    EXPECT_EQ(nameAt(9 + k - 16), name);
  }
  EXPECT_EQ(trimmedRow(workPage(), 34), "40 map files found");  // no 26th row
  EXPECT_EQ(shown.selectedPath, "map40.map");
}

TEST_F(LevelScanTest, SelectionPastThePreviousCountIsDrawnAndHighlighted) {
  writeFortyMaps("");
  shown.listedCount = 20;  // the previous pass saw only twenty of them
  view.selectedIndex = 30;
  shown.selectedPath = "stale.map";
  scan();
  EXPECT_EQ(shown.listedCount, 40u);
  EXPECT_EQ(nameAt(9), "map06");
  EXPECT_EQ(nameAt(33), "map30");
  EXPECT_EQ(cellColorSet(workPage(), 33, 1).count(colorNavy), 1u);
  EXPECT_EQ(cellColorSet(workPage(), 32, 1).count(colorNavy), 0u);
  EXPECT_EQ(shown.selectedPath, "map30.map");

  // Had the list stopped short of the selection, the lowest rows would have been drawn.
  for (int k = 26; k <= 40; ++k) {
    char name[16];
    snprintf(name, sizeof name, "map%02d.map", k);
    ASSERT_EQ(std::remove(name), 0);
  }
  shown.listedCount = 20;
  shown.selectedPath = "stale.map";
  scan();
  EXPECT_EQ(nameAt(9), "map01");
  EXPECT_EQ(nameAt(33), "map25");
  EXPECT_EQ(shown.selectedPath, "stale.map");
}

TEST_F(LevelScanTest, RowsOutsideTheWindowAreNeverCounted) {
  writeFortyMaps("\"radius\" \"5\"\r\n");
  view.attribute = "radius";
  shown.listedCount = 40;
  view.selectedIndex = 1;
  scan();
  EXPECT_EQ(shown.listedCount, 40u);
  for (int k = 1; k <= 40; ++k) {
    char cache[32];
    snprintf(cache, sizeof cache, ".map%02d-radius.dat", k);
    EXPECT_EQ(fileExists(cache), k <= 25) << cache;
  }
  EXPECT_EQ(trimmedRow(workPage(), 9).substr(56, 21), "       1 instance    ");
}

TEST_F(LevelScanTest, WorkRunsOnDrawnRowsOnlyAndAChangeShowsTheNewDate) {
  writeFortyMaps("{\n}\n");
  shown.listedCount = 40;
  view.selectedIndex = 1;
  batch = BatchKind::All;
  std::vector<std::string> worked;
  work = [&](const std::string& mapPath, const LevelRow& row) {
    worked.push_back(mapPath);
    EXPECT_EQ(row.compiledDate, 0.0);  // read before the work
    writeFile(row.baseName + ".sol", "");
    return true;
  };
  scan();
  ASSERT_EQ(worked.size(), 25u);
  EXPECT_EQ(worked.front(), "map01.map");
  EXPECT_EQ(worked.back(), "map25.map");
  EXPECT_EQ(statusAt(9), "Updating level...");
  // The compile date shown is the new file's, not the zero read before the work.
  struct stat info;
  ASSERT_EQ(stat("map01.sol", &info), 0);
  struct tm local;
  localtime_r(&info.st_mtime, &local);
  char date[40];
  snprintf(date, sizeof date, "%2d/%2d/%4d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  EXPECT_EQ(trimmedRow(workPage(), 9).substr(42, 10), date);
}

TEST_F(LevelScanTest, WorkThatPrintsElsewhereLeavesTheRowsInPlace) {
  const time_t t = localTime(2012, 7, 4);
  writeFile("a.map", "", t);
  writeFile("b.map", "", t);
  view.selectedIndex = 1;
  work = [](const std::string& mapPath, const LevelRow&) {
    if (mapPath != "a.map") return false;
    setColor(colorBlack, colorBlack, keepForeground);
    locate(questionRow, 1);
    printText("A question about " + mapPath, false);
    return false;
  };
  scan();
  EXPECT_EQ(nameAt(9), "a");
  EXPECT_EQ(statusAt(9), "Needs to be compiled");
  EXPECT_EQ(nameAt(10), "b");
  EXPECT_EQ(cellColorSet(workPage(), 9, 1), (std::set<uint32_t>{colorWhite, colorNavy}));
}

TEST_F(LevelScanTest, ScanReportsNamesDatesAndCountsOfTheDrawnRows) {
  const time_t t = localTime(2012, 7, 4);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  writeFile("sub/a.map", "\"radius\" \"1\"\r\n\"radius\" \"2\"\r\n", t);
  writeFile("sub/a.sol", "", t + 60);
  writeFile("sub/b.map", "", t, 250'000'000);
  view.filter = "sub/";
  view.attribute = "radius";
  EXPECT_EQ(scanOnly(), 2u);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0].index, 1u);
  EXPECT_EQ(reported[0].mapFileName, "a.map");
  EXPECT_EQ(reported[0].cacheName, ".a-radius.dat");
  EXPECT_EQ(reported[0].attributeCount, 2u);
  EXPECT_GT(reported[0].compiledDate, reported[0].mapDate);
  EXPECT_EQ(reported[1].index, 2u);
  EXPECT_EQ(reported[1].compiledDate, 0.0);  // none
  EXPECT_EQ(reported[1].mapTime, int64_t(t) * 1'000'000'000 + 250'000'000);
  EXPECT_EQ(reported[1].compiledTime, 0);
  EXPECT_TRUE(fileExists("sub/.a-radius.dat"));
}

TEST_F(LevelScanTest, MapsMadeOrRemovedByAnotherProgramAreInTheVeryNextPass) {
  const time_t t = localTime(2012, 7, 4);
  writeFile("b.map", "", t);
  scan();
  EXPECT_EQ(shown.listedCount, 1u);
  writeFile("a.map", "", t);
  scan();
  EXPECT_EQ(shown.listedCount, 2u);
  EXPECT_EQ(nameAt(9), "a");
  EXPECT_EQ(nameAt(10), "b");
  ASSERT_EQ(std::remove("b.map"), 0);
  ASSERT_EQ(std::rename("a.map", "c.map"), 0);
  scan();
  EXPECT_EQ(shown.listedCount, 1u);
  EXPECT_EQ(nameAt(9), "c");
  EXPECT_EQ(trimmedRow(workPage(), 10), "");
  // A date changed by another program is read again too, on the drawn row.
  writeFile("c.sol", "", t + 60);
  scan();
  EXPECT_EQ(statusAt(9), "Level up-to-date");
}

// A pass takes the last pass's dates of the drawn rows while the directory's watch saw no entry
// change, and any change another program makes shows in the very next pass.
TEST_F(LevelScanTest, ARowsDatesAreTakenAgainUntilAnEntryOfTheDirectoryChanges) {
  const time_t t = localTime(2012, 7, 4);
  writeFile("a.map", "{}", t);
  writeFile("a.sol", "", t);
  writeFile("b.map", "{}", t);
  scan();
  EXPECT_EQ(statusAt(9), "Level up-to-date");
  {
    const FileCallCount calls(".");
    scan();
    EXPECT_EQ(calls.lookups(), 0u) << "nothing changed, yet the rows were looked up";
  }
  struct Change {
    const char* what;
    std::function<void()> make;
    const char* status;
  };
  const Change changes[] = {
      {"the map saved in place", [] { writeFile("a.map", "{x}"); }, "Level outdated"},
      {"the map compiled again", [&] { writeFile("a.sol", "", t + 1000000000); },
       "Level up-to-date"},
      {"only the map's time set", [&] { setFileTime("a.map", t + 2000000000); }, "Level outdated"},
      {"a compiled file renamed over it",
       [&] {
         writeFile("new.sol", "", t + 2100000000);
         ASSERT_EQ(std::rename("new.sol", "a.sol"), 0);
       },
       "Level up-to-date"},
      {"the compiled file removed", [] { ASSERT_EQ(std::remove("a.sol"), 0); },
       "Needs to be compiled"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.make();
    scan();
    EXPECT_EQ(statusAt(9), change.status);
    EXPECT_EQ(statusAt(10), "Needs to be compiled");
  }
}

// A link's target may change in a directory no watch of the page covers: a row reached through
// one is looked up in every pass.
TEST_F(LevelScanTest, ACompiledFileThatIsALinkIsLookedUpEveryPass) {
  const time_t t = localTime(2012, 7, 4);
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  writeFile("a.map", "{}", t);
  writeFile("elsewhere/a.sol", "", t);
  ASSERT_EQ(symlink("elsewhere/a.sol", "a.sol"), 0);
  scan();
  EXPECT_EQ(statusAt(9), "Level up-to-date");
  setFileTime("elsewhere/a.sol", t - 60);
  scan();
  EXPECT_EQ(statusAt(9), "Level outdated");
}

// A count its cache file holds is taken again with the row's dates, while that file and the
// attribute stay.
TEST_F(LevelScanTest, ACountIsTakenAgainOnlyWhileItsCacheFileAndTheAttributeStay) {
  const time_t t = localTime(2012, 7, 4);
  writeFile("a.map", "\"radius\" \"1\"\r\n\"radius\" \"2\"\r\n\"light\" \"3\"\r\n", t);
  view.attribute = "radius";
  EXPECT_EQ(scanOnly(), 1u);
  EXPECT_EQ(reported[0].attributeCount, 2u);
  scanOnly();
  EXPECT_EQ(reported[0].attributeCount, 2u);
  writeFile(".a-radius.dat", "7\r\n", t + 60);  // another program's count, dated after the map
  scanOnly();
  EXPECT_EQ(reported[0].attributeCount, 7u);
  view.attribute = "light";
  scanOnly();
  EXPECT_EQ(reported[0].attributeCount, 1u);
}
