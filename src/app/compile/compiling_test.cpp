#include "app/compile/compiling.h"

#include <algorithm>
#include <cstdio>

#include "app/command_loop.h"
#include "app/start/startup.h"
#include "testing/app_test.h"

struct BatchTest : AppTest {
  time_t mapTime = time(nullptr) - 3600;

  static std::string mapName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%02d", i);
    return name;
  }

  void writeMaps(int count) {
    for (int i = 1; i <= count; ++i) {
      const std::string path = gameDir + "/" + mapName(i) + ".map";
      writeFile(path, "{\n\"classname\" \"worldspawn\"\n}\n");
      setFileTime(path, mapTime);
    }
  }

  void writeCompiled(int i, time_t when, long nanoseconds = 0) {
    const std::string path = gameDir + "/" + mapName(i) + ".sol";
    writeFile(path, "SOL\n");
    setFileTime(path, when, nanoseconds);
  }

  static std::vector<std::string> logOf(int first, int last) {
    std::vector<std::string> lines;
    for (int i = first; i <= last; ++i)
      lines.push_back("[bake.exe] [./" + mapName(i) + ".map] [data]");
    return lines;
  }

  // Runs the loop on the given keys, then Escape; returns the number of passes shown.
  size_t runKeys(const std::vector<Key>& keys) {
    for (const Key& key : keys) press(key);
    press(keyEscape);
    const size_t before = window.presented.size();
    EXPECT_EQ(runCommandLoop(app), 0);
    return window.presented.size() - before;
  }

  void SetUp() override {
    AppTest::SetUp();
    configure("./");
  }
};

static std::string statusOfRow(const std::vector<uint32_t>& page, int row) {
  const std::string text = trimmedRow(page, row);
  return text.size() > 77 ? text.substr(77) : "";
}

// 44 listed, 25 drawn: the batch takes all 44 in list order, the progress line counts them
// all, and the drawn rows show as they always did.
TEST_F(BatchTest, F2CompilesEveryListedMapOverThreePasses) {
  writeMaps(44);
  ASSERT_TRUE(startUp(app));
  EXPECT_EQ(runKeys({keyF2}), 4u);
  EXPECT_EQ(compileLog(), logOf(1, 44));
  EXPECT_EQ(app.batch.compiles.planned, 44u);
  EXPECT_EQ(app.batch.compiles.records.size(), 44u);
  EXPECT_TRUE(pathExists(gameDir + "/m44.sol"));
  const auto& announcing = window.presented[window.presented.size() - 3];
  EXPECT_EQ(statusOfRow(announcing, 9), "Compiling level...");
  EXPECT_EQ(trimmedRow(announcing, 35), "Selected level is being compiled.");
  EXPECT_EQ(statusOfRow(lastShown(), 9), "Level up-to-date");
  EXPECT_EQ(statusOfRow(lastShown(), 33), "Level up-to-date");
  EXPECT_EQ(trimmedRow(lastShown(), 33).substr(0, 3), "m25");  // the 25 drawn rows
  EXPECT_EQ(trimmedRow(lastShown(), 34).substr(0, 2), "44");
}

TEST_F(BatchTest, F2WithTheLastRowSelectedStillCompilesEveryMapInListOrder) {
  writeMaps(40);
  ASSERT_TRUE(startUp(app));
  runKeys({keyPageDown, keyPageDown, keyF2});
  EXPECT_EQ(app.selectedIndex, 40u);
  EXPECT_EQ(compileLog(), logOf(1, 40));
}

TEST_F(BatchTest, F3SkipsUpToDateMapsAndTellsTheSameSecondByTheFullTimes) {
  writeMaps(40);
  for (int i = 1; i <= 5; ++i) writeCompiled(i, mapTime);         // the very same time
  for (int i = 6; i <= 10; ++i) writeCompiled(i, mapTime + 60);   // newer
  for (int i = 11; i <= 15; ++i) writeCompiled(i, mapTime - 60);  // outdated
  for (int i = 16; i <= 20; ++i) {  // in the map's second: before it is outdated, after it not
    setFileTime(gameDir + "/" + mapName(i) + ".map", mapTime, 500'000'000);
    writeCompiled(i, mapTime, i <= 18 ? 200'000'000 : 800'000'000);
  }
  writeCompiled(30, mapTime + 60);  // an up-to-date map below the drawn rows
  ASSERT_TRUE(startUp(app));
  EXPECT_EQ(runKeys({keyF3}), 4u);
  std::vector<std::string> expected = logOf(11, 18);
  for (const std::string& line : logOf(21, 29)) expected.push_back(line);
  for (const std::string& line : logOf(31, 40)) expected.push_back(line);
  EXPECT_EQ(compileLog(), expected);
}

// Row 37 after a batch: how it went when it went well, or that there was nothing to do.
TEST_F(BatchTest, EveryBatchEndsWithItsOutcomeOnTheBottomRow) {
  struct Case {
    int maps;
    bool upToDate;  // every map compiled already
    Key key;
    std::string line;  // up to the seconds
    Color ink;
  };
  const Case cases[] = {
      {44, false, keyF2, "44 compiled in ", colorGreen},
      {44, true, keyF2, "44 compiled in ", colorGreen},
      {44, true, keyF3, "Nothing to compile: all 44 levels are up to date", colorGreen},
      {44, false, keyF3, "44 compiled in ", colorGreen},
      {44, true, keyF8, "Nothing to compile: all 44 levels are up to date", colorGreen},
      {3, false, keyF8, "3 compiled in ", colorGreen},
      {0, false, keyF2, "Nothing to compile: no level is listed", colorGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove_all(gameDir);
    std::filesystem::create_directory(gameDir);
    installCompiler(gameDir);
    writeMaps(c.maps);
    for (int i = 1; c.upToDate && i <= c.maps; ++i) writeCompiled(i, mapTime + 60);
    closeScreen();
    ASSERT_EQ(chdir(startDir.c_str()), 0);
    app = App{};
    ASSERT_TRUE(startUp(app));
    runKeys({c.key});
    const std::string row = trimmedRow(lastShown(), 37);
    EXPECT_EQ(row.substr(0, c.line.size()), c.line);
    if (c.line.back() == ' ') {
      EXPECT_TRUE(row.ends_with(" s")) << row;
    }
    Color ink, background;
    cellColors(lastShown(), 37, 1, ink, background);
    EXPECT_EQ(ink, c.ink);
  }
}

TEST_F(BatchTest, F3WithEverythingUpToDateStillRunsThreePasses) {
  writeMaps(5);
  for (int i = 1; i <= 5; ++i) writeCompiled(i, mapTime + 60);
  ASSERT_TRUE(startUp(app));
  EXPECT_EQ(runKeys({keyF3}), 4u);
  EXPECT_TRUE(compileLog().empty());
}

TEST_F(BatchTest, BatchOnAnEmptyListRunsThreePasses) {
  ASSERT_TRUE(startUp(app));
  EXPECT_EQ(runKeys({keyF2}), 4u);
  EXPECT_EQ(runKeys({}), 1u);
  EXPECT_TRUE(compileLog().empty());
}

TEST_F(BatchTest, EnterRecompilesAnUpToDateLevel) {
  writeMaps(1);
  writeCompiled(1, mapTime + 60);
  ASSERT_TRUE(startUp(app));
  runKeys({keyEnter});
  EXPECT_EQ(compileLog(), logOf(1, 1));
  EXPECT_EQ(statusOfRow(lastShown(), 9), "Level up-to-date");
}

// Which listed maps a batch takes, by its kind and their dates on disk, in list order.
TEST_F(BatchTest, BatchPlanTakesTheListedMapsItsKindAsksFor) {
  writeMaps(4);
  writeCompiled(1, mapTime - 60);  // outdated
  writeCompiled(2, mapTime);       // the same time: up to date
  writeCompiled(4, mapTime + 60);  // newer; m03 was never compiled
  ASSERT_EQ(chdir(gameDir.c_str()), 0);
  const HeldDir here = holdDirectory("");
  const std::vector<std::string> listed = {"m01.map", "m02.map", "m03.map", "m04.map"};
  struct Case {
    BatchKind kind;
    std::vector<std::string> paths;
    std::vector<uint32_t> rows;
  };
  const Case cases[] = {
      {BatchKind::None, {}, {}},
      {BatchKind::All, {"x/m01.map", "x/m02.map", "x/m03.map", "x/m04.map"}, {1, 2, 3, 4}},
      {BatchKind::Outdated, {"x/m01.map", "x/m03.map"}, {1, 3}},
  };
  for (const Case& c : cases) {
    startBatch(app.batch, c.kind);
    const StopCheck stop = [](StopWhile) { return StopRequest::None; };
    const CompilePlan plan = passBatchPlan(app.batch, here, "x/", listed, stop);
    EXPECT_EQ(plan.takeStop, stop);  // the app's say reaches the runner
    std::vector<std::string> paths;
    std::vector<uint32_t> rows;
    for (const PlannedCompile& map : plan.maps) {
      paths.push_back(map.mapPath);
      rows.push_back(map.listIndex);
      EXPECT_EQ(map.dir, &here);
    }
    EXPECT_EQ(paths, c.paths) << int(c.kind);
    EXPECT_EQ(rows, c.rows) << int(c.kind);
  }
  EXPECT_TRUE(compileLog().empty());
}

static bool isQuestion(const std::vector<uint32_t>& page) {
  return trimmedRow(page, 36).rfind("Old Tiltgreen goal radii detected for", 0) == 0;
}

TEST_F(BatchTest, AllAnswerHoldsForTheRestOfTheBatchOnly) {
  const std::string oldMap =
      "{\n\"classname\" \"info_player_deathmatch\"\n\"radius\" \"0.125\"\n}\n";
  for (const char* name : {"a", "b", "c"}) writeFile(gameDir + "/" + name + ".map", oldMap);
  std::filesystem::create_directory(gameDir + "/sub");
  writeFile(gameDir + "/sub/x.map", oldMap);
  ASSERT_TRUE(startUp(app));
  press(keyF2);
  type("a");  // the first question of the batch
  type("sub/");
  press(keyEnter);
  type("n");  // the question after the batch is asked again
  runKeys({});
  for (const char* name : {"a", "b", "c"}) {
    const std::string map = gameDir + "/" + name + ".map";
    EXPECT_EQ(readFile(map + ".bak"), oldMap) << name;
    EXPECT_NE(readFile(map).find("\"radius\" \"0.1375\"\n"), std::string::npos) << name;
  }
  EXPECT_EQ(readFile(gameDir + "/sub/x.map"), oldMap);
  EXPECT_FALSE(pathExists(gameDir + "/sub/x.map.bak"));
  int questions = 0;
  for (const auto& page : window.presented) questions += isQuestion(page);
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(compileLog().size(), 4u);  // every map compiled, whatever the answer
}

TEST_F(BatchTest, QuestionInTheCompilingPassLeavesTheRowsInPlaceAndTheBatchGoesOn) {
  writeFile(gameDir + "/a.map",
            "{\r\n\"classname\" \"info_player_deathmatch\"\r\n\"radius\" \"0.125\"\r\n}\r\n");
  writeFile(gameDir + "/b.map", "{\r\n}\r\n");
  ASSERT_TRUE(startUp(app));
  press(keyF2);
  type("n");
  EXPECT_EQ(runKeys({}), 6u);  // the question shows a page of its own, and one without it
  const auto& compiling = window.presented[window.presented.size() - 2];
  ASSERT_TRUE(isQuestion(window.presented[window.presented.size() - 4]));
  const auto& answered = window.presented[window.presented.size() - 3];
  EXPECT_EQ(trimmedRow(answered, 36), "");
  EXPECT_EQ(trimmedRow(compiling, 9).substr(0, 2), "a ");
  EXPECT_EQ(statusOfRow(compiling, 9), "Updating level...");
  EXPECT_EQ(trimmedRow(compiling, 10).substr(0, 2), "b ");
  EXPECT_EQ(compileLog().size(), 2u);
  EXPECT_EQ(statusOfRow(lastShown(), 9), "Level up-to-date");
}

// A yes that cannot be carried out is never silent: the map compiles as it is, with a beep.
TEST_F(BatchTest, AMapWhoseUpgradeCannotBeMadeCompilesUnchangedWithABeep) {
  const std::string name = std::string(251, 'm');
  const std::string content =
      "{\n\"classname\" \"info_player_deathmatch\"\n\"radius\" \"0.125\"\n}\n";
  writeFile(gameDir + "/" + name + ".map", content);
  ASSERT_TRUE(startUp(app));
  runKeys({"x", keyBackspace, keyEnter});
  EXPECT_EQ(window.beeps, 1);
  EXPECT_EQ(readFile(gameDir + "/" + name + ".map"), content);
  EXPECT_EQ(compileLog().size(), 1u);
}

// The pages a command shows, row 37 left out (a slow compile's progress shows there), the
// same page shown twice in a row counted once.
static std::vector<std::vector<std::string>> pagesShown(const HeadlessWindow& window) {
  std::vector<std::vector<std::string>> pages;
  for (const auto& page : window.presented) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 36; ++row) rows.push_back(trimmedRow(page, row));
    if (pages.empty() || pages.back() != rows) pages.push_back(rows);
  }
  return pages;
}

TEST_F(BatchTest, FourAtOnceShowTheSamePagesAndCompileTheSameMapsAsOneAtATime) {
  const std::string oldGoal =
      "{\n\"classname\" \"info_player_deathmatch\"\n\"radius\" \"0.125\"\n}\n";
  auto runBatch = [&](unsigned jobs, const Key& batchKey) {
    closeScreen();
    ASSERT_EQ(chdir(startDir.c_str()), 0);
    writeMaps(30);
    for (int i = 1; i <= 30; ++i) {
      std::remove((gameDir + "/" + mapName(i) + ".sol").c_str());
      std::remove((gameDir + "/" + mapName(i) + ".map.bak").c_str());
      if (i % 4 == 0) writeCompiled(i, mapTime + 60);  // up to date: F3 leaves them
    }
    writeFile(gameDir + "/m07.map", oldGoal);  // a question at its row, in turn
    setFileTime(gameDir + "/m07.map", mapTime);
    std::remove(logPath.c_str());
    window.presented.clear();
    app = App{};
    app.batch.jobs = jobs;
    ASSERT_TRUE(startUp(app));
    press(batchKey);
    type("y");
    runKeys({});
  };
  for (const Key& batchKey : {keyF2, keyF3}) {
    runBatch(1, batchKey);
    const auto onePages = pagesShown(window);
    std::vector<std::string> oneLog = compileLog();
    const CompileRecords oneRecords = app.batch.compiles.records;
    runBatch(4, batchKey);
    EXPECT_EQ(pagesShown(window), onePages);
    std::vector<std::string> fourLog = compileLog();
    std::sort(oneLog.begin(), oneLog.end());
    std::sort(fourLog.begin(), fourLog.end());
    EXPECT_EQ(fourLog, oneLog);
    EXPECT_EQ(oneLog.size(), batchKey == keyF2 ? 30u : 23u);  // every listed map, drawn or not
    // Each compile's output is kept apart, in list order.
    ASSERT_EQ(app.batch.compiles.records.size(), oneRecords.size());
    for (size_t i = 0; i < oneRecords.size(); ++i) {
      EXPECT_EQ(app.batch.compiles.records[i].mapPath, oneRecords[i].mapPath);
      EXPECT_EQ(keptOutputText(app.batch.compiles.records[i].run.output),
                keptOutputText(oneRecords[i].run.output));
    }
    EXPECT_NE(readFile(gameDir + "/m07.map").find("0.1375"), std::string::npos);
  }
}

// Ctrl+C pressed as F8 looks through a tree of up-to-date levels stops it before it reaches the
// outdated one: told as stopped, in yellow, with nothing compiled and nothing failed.
TEST_F(BatchTest, CtrlCWhileF8LooksStopsItBeforeAnyCompile) {
  writeMaps(600);
  for (int i = 1; i < 600; ++i) writeCompiled(i, mapTime + 60);  // m600 alone is outdated
  ASSERT_TRUE(startUp(app));
  press(keyF8);
  press(keyCtrlC);
  press(keyEscape);
  EXPECT_EQ(runCommandLoop(app), 0);
  EXPECT_TRUE(compileLog().empty());
  const std::string row = trimmedRow(lastShown(), 37);
  EXPECT_EQ(row.substr(0, 9), "Stopped: ") << row;
  Color ink, background;
  cellColors(lastShown(), 37, 1, ink, background);
  EXPECT_EQ(ink, colorYellow);
}

// F8 compiles the outdated maps of the whole tree, the filter directory's own first, each
// directory's in list order.
TEST_F(BatchTest, F8CompilesTheOutdatedMapsOfTheWholeTreeInListOrder) {
  writeMaps(3);
  writeCompiled(2, mapTime + 60);
  std::filesystem::create_directories(gameDir + "/set/inner");
  writeFile(gameDir + "/set/inner/deep.map", "{\n}\n");
  writeFile(gameDir + "/set/a.map", "{\n}\n");
  ASSERT_TRUE(startUp(app));
  runKeys({keyF8});
  EXPECT_EQ(compileLog(),
            (std::vector<std::string>{
                "[bake.exe] [./m01.map] [data]", "[bake.exe] [./m03.map] [data]",
                "[bake.exe] [./set/a.map] [data]", "[bake.exe] [./set/inner/deep.map] [data]"}));
  EXPECT_EQ(app.batch.compiles.planned, 4u);
}
