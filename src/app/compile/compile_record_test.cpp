/*
 * Pins the exact wording and cutting of the lines shown for compiles, with records built by hand,
 * so no compiler runs. The outcome and path tests walk through tables of cases, while the progress
 * test changes one session and one record step by step, so its checks depend on their order. Width
 * means screen cells, not bytes, which is why several paths hold characters of two or three bytes.
 */
#include "app/compile/compile_record.h"

#include <gtest/gtest.h>

#include "app/compile/compiling.h"
#include "mapfile/level_files.h"
#include "platform/screen/utf8_cells.h"

// The code is the exit status after Exited and the signal number after Signalled; the other
// endings pass 0, which their texts don't show.
static CompileRecord ended(const std::string& path, RunEnd end, int code) {
  CompileRecord record;
  record.mapPath = path;
  record.run.end = end;
  record.run.code = code;
  return record;
}

// Sets only the count: whether it is told as a warning still depends on end and code, as the case
// with exit status 1 and 3 trouble lines shows.
static CompileRecord warned(const std::string& path, RunEnd end, int code, size_t warnings) {
  CompileRecord record = ended(path, end, code);
  record.warnings = warnings;
  return record;
}

TEST(CompileRecord, TheOutcomeLineNamesTheMapTheCauseAndF5) {
  // Too long for 100 cells. When stopped, the prefix takes 16, the ending 10 and the hint 18,
  // which leaves 56: three dots and 53 characters of path. With warnings, the prefix takes 24 and
  // the hint 18, which leaves 58, so 55 characters stay.
  const std::string longPath = "levels/" + std::string(90, 'd') + "/broken_bridge.map";
  const std::string ue = "\xc3\xbc";  // two bytes, one cell
  // 119 cells in 179 bytes. Of the 53 cells kept, the e's and .map fill 52 and one two-byte
  // character the last, so cutting by bytes would give another result.
  std::string utf8Path = "levels/";
  for (int i = 0; i < 60; ++i) utf8Path += ue;
  utf8Path += std::string(48, 'e') + ".map";
  struct Case {
    CompileRecords records;
    std::string line;
  };
  const Case cases[] = {
      {{ended("levels/a.map", RunEnd::Exited, 0)}, ""},
      {{ended("levels/broken_bridge.map", RunEnd::Exited, 1)},
       "Compile failed: levels/broken_bridge.map (exit status 1)  <F5> Show output"},
      {{ended("a.map", RunEnd::Signalled, 11)},
       "Compile failed: a.map (killed by signal 11)  <F5> Show output"},
      {{ended("a.map", RunEnd::NotStarted, 0)},
       "Compile failed: a.map (could not be started)  <F5> Show output"},
      {{ended(longPath, RunEnd::Stopped, 0)},
       "Compile failed: ..." + longPath.substr(longPath.size() - 53) +
           " (stopped)  <F5> Show output"},
      {{ended("a.map", RunEnd::Exited, 0), ended("b.map", RunEnd::Exited, 2),
        ended("c.map", RunEnd::Stopped, 0)},
       "2 of 3 compiles failed  <F5> Show output"},
      {{ended("a.map", RunEnd::Exited, 0), ended("b.map", RunEnd::Exited, 0)}, ""},
      // Warnings: told after a success, and after failures in a batch; a failed compile's own
      // trouble lines are its failure's, not warnings.
      {{warned("levels/a.map", RunEnd::Exited, 0, 3)},
       "Compiled with warnings: levels/a.map  <F5> Show output"},
      {{warned("levels/a.map", RunEnd::Exited, 1, 3)},
       "Compile failed: levels/a.map (exit status 1)  <F5> Show output"},
      {{warned("a.map", RunEnd::Exited, 0, 1), ended("b.map", RunEnd::Exited, 0),
        warned("c.map", RunEnd::Exited, 0, 9)},
       "3 compiled; 2 of 3 compiles printed warnings  <F5> Show output"},
      {{warned("a.map", RunEnd::Exited, 0, 1), warned("b.map", RunEnd::Exited, 2, 4),
        ended("c.map", RunEnd::Exited, 0)},
       "1 of 3 compiles failed; 1 of 3 compiles printed warnings  <F5> Show output"},
      {{warned(longPath, RunEnd::Exited, 0, 2)},
       "Compiled with warnings: ..." + longPath.substr(longPath.size() - 55) +
           "  <F5> Show output"},
      // A UTF-8 path takes a cell per character and is cut between characters.
      {{ended("levels/h\xc3\xb6hle.map", RunEnd::Exited, 1)},
       "Compile failed: levels/h\xc3\xb6hle.map (exit status 1)  <F5> Show output"},
      {{ended(utf8Path, RunEnd::Stopped, 0)},
       "Compile failed: ..." + ue + std::string(48, 'e') + ".map (stopped)  <F5> Show output"},
  };
  for (const Case& c : cases) {
    const std::string line = compileOutcomeLine(c.records, 100);
    EXPECT_EQ(line, c.line);
    // Also catches an expected text that was itself written too long.
    EXPECT_LE(cellCount(line), 100u);
  }
}

// An upgrade that could not be made is told whether or not the compiles failed too.
TEST(CompileRecord, TheCommandOutcomeTellsAFailedUpgradeBesideFailedCompiles) {
  const std::string why = "disk full or read-only?";
  // When this map's only compile fails too, the fixed text takes 93 of the 100 cells; the dots
  // take 3 of the 7 left, so just .map remains.
  const std::string longPath = "levels/" + std::string(90, 'd') + "/hole.map";
  struct Case {
    CompileRecords records;
    std::string upgradeFailedMap;
    std::string line;
  };
  const Case cases[] = {
      {{ended("levels/a.map", RunEnd::Exited, 0)}, "", ""},
      {{ended("levels/a.map", RunEnd::Exited, 1)},
       "",
       "Compile failed: levels/a.map (exit status 1)  <F5> Show output"},
      {{ended("levels/a.map", RunEnd::Exited, 0)},
       "levels/a.map",
       "Goal radius upgrade failed: levels/a.map (" + why + ")"},
      {{ended("a.map", RunEnd::Exited, 1)},
       "a.map",
       "Compile failed: a.map (exit status 1), its upgrade too (" + why + ")  <F5> Show output"},
      {{ended(longPath, RunEnd::Exited, 1)},
       longPath,
       "Compile failed: ..." + longPath.substr(longPath.size() - 4) +
           " (exit status 1), its upgrade too (" + why + ")  <F5> Show output"},
      {{ended("a.map", RunEnd::Exited, 0), ended("b.map", RunEnd::Exited, 2)},
       "a.map",
       "1 of 2 compiles failed, and the upgrade of a.map (" + why + ")  <F5> Show output"},
  };
  for (const Case& c : cases) {
    CompileSession session;
    session.records = c.records;
    session.upgradeFailedMap = c.upgradeFailedMap;
    // The reason goes with the map, as upgradeBeforeCompiling sets both together.
    session.upgradeFailedWhy = c.upgradeFailedMap.empty() ? "" : why;
    const std::string line = commandOutcomeLine(session, 100);
    EXPECT_EQ(line, c.line);
    EXPECT_LE(cellCount(line), 100u);
  }
}

TEST(CompileRecord, PathsFitInCellsAndKeepTheirEnd) {
  const std::string e = "\xc3\xa9", euro = "\xe2\x82\xac";
  struct Case {
    std::string path;
    size_t width;
    std::string fitted;
  };
  // At width 9 the dots leave six cells, two accented letters and .map. Width 7 shows four dots
  // because the last is the name's own. At width 8 a three-byte euro sign fills the one cell
  // before .map, and a byte that is not valid UTF-8 counts as one cell as well, so fe stays and ff
  // goes.
  const Case cases[] = {
      {"levels/" + e + e + e + ".map", 14, "levels/" + e + e + e + ".map"},
      {"levels/" + e + e + e + ".map", 9, "..." + e + e + ".map"},
      {"ab/" + euro + euro + ".map", 2, "ap"},
      {"ab/" + euro + euro + ".map", 6, "...map"},
      {"ab/" + euro + euro + ".map", 7, "....map"},
      {"ab/" + euro + euro + ".map", 8, "..." + euro + ".map"},
      {"ab/\xff\xfe.map", 6, "...map"},
      {"ab/\xff\xfe.map", 8, "...\xfe.map"},
  };
  for (const Case& c : cases) EXPECT_EQ(pathToFit(c.path, c.width), c.fitted) << c.width;
}

TEST(CompileRecord, SecondsAreShownInTenths) {
  EXPECT_EQ(secondsText(std::chrono::milliseconds(0)), "0.0 s");
  EXPECT_EQ(secondsText(std::chrono::milliseconds(2449)), "2.4 s");
  // Minutes are not split off, and the odd 50 ms are dropped rather than rounded up.
  EXPECT_EQ(secondsText(std::chrono::milliseconds(61050)), "61.0 s");
}

TEST(CompileRecord, ProgressLineCountsTheBatchAndCutsTheLatestLineToFit) {
  CompileSession session;
  session.planned = 12;
  // Two finished records make the running compile the third.
  session.records.resize(2);
  CompileRecord running;
  running.mapPath = "levels/foo.map";
  // Started just now, so the time reads 0.0 s as long as the line is built within 100 ms.
  running.run.started = std::chrono::steady_clock::now();
  const std::string said = "bake.exe: brush 7:\tok " + std::string(200, 'x') + "\n";
  appendOutput(running.run.output, said.data(), said.size());
  const std::string line = progressLine(session, running, 100);
  EXPECT_EQ(line.substr(0, 43), "Compiling 3 of 12: levels/foo.map  0.0 s  b");
  EXPECT_EQ(line.substr(42, 23), "bake.exe: brush 7: ok x");  // a tab shows as a blank
  EXPECT_EQ(line.size(), 100u);
  std::string wide = "bake.exe: ";  // 110 cells in 210 bytes
  for (int i = 0; i < 100; ++i) wide += "\xc3\xa9";
  running.run.output = {};
  appendOutput(running.run.output, wide.data(), wide.size());
  const std::string cut = progressLine(session, running, 100);
  EXPECT_EQ(cut.substr(0, 52), "Compiling 3 of 12: levels/foo.map  0.0 s  bake.exe: ");
  EXPECT_EQ(cellCount(cut), 100u);
  // The 52 ASCII cells leave 48 for two-byte letters: 148 bytes in 100 cells.
  EXPECT_EQ(cut.size(), 52u + 2 * 48);
  // With one compile planned the position is left out, and stopping changes the first word.
  session.planned = 1;
  session.records.clear();
  running.run.stopping = true;
  EXPECT_EQ(progressLine(session, running, 100).substr(0, 35),
            "Stopping levels/foo.map  0.0 s  bak");
}

TEST(CompileRecord, TheCompiledFileSitsBesideTheMap) {
  EXPECT_EQ(compiledPathOf("levels/a.map"), "levels/a.sol");
  EXPECT_EQ(compiledPathOf("-x.map"), "-x.sol");
  // A name shorter than its extension leaves nothing in front of .sol.
  EXPECT_EQ(compiledPathOf("a"), ".sol");
}
