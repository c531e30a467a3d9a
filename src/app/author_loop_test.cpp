// The level author's loop: warnings told, the level sets under an empty list, F8 over the whole
// tree, and F7 playing a level in a stand-in game that records how it was started.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/command_loop.h"
#include "app/start/startup.h"
#include "platform/process/child_groups.h"
#include "testing/app_test.h"

static const std::string goodMap = "{\n\"classname\" \"worldspawn\"\n}\n";
static const std::string warningMap =
    "{\n\"classname\" \"worldspawn\"\n\"m\" \"mtrl/missing_x\"\n}\n";
static const std::string failingMap = "{\n\"classname\" \"worldspawn\"\n";

struct AuthorLoopTest : AppTest {
  time_t mapTime = time(nullptr) - 3600;
  std::string levels;

  void SetUp() override {
    AppTest::SetUp();
    levels = gameDir + "/levels";
    std::filesystem::create_directory(levels);
  }

  // A map at path (below gameDir) and, when compiledAt is not 0, its compiled level then.
  void level(const std::string& path, const std::string& content, time_t compiledAt = 0) {
    writeLevel(path, content, mapTime, compiledAt);
  }

  // easy: one up to date, one outdated; hard: never compiled, failing, warning, and a set below
  // it; an empty set and a hidden one are not sets.
  void writeTree() {
    level("levels/easy/a.map", goodMap, mapTime + 60);
    level("levels/easy/b.map", goodMap, mapTime - 60);
    level("levels/hard/c.map", goodMap);
    level("levels/hard/d.map", failingMap);
    level("levels/hard/e.map", warningMap);
    level("levels/hard/extra/f.map", goodMap);
    std::filesystem::create_directory(levels + "/empty");
    level("levels/.hidden/g.map", goodMap);
  }

  void runKeys(const std::vector<Key>& keys) {
    for (const Key& key : keys) press(key);
    press(keyEscape);
    EXPECT_EQ(runCommandLoop(app), 0);
  }

  static std::string logLine(const std::string& map) { return "[bake.exe] [" + map + "] [data]"; }

  Color inkAt(int row) const {
    Color foreground, background;
    cellColors(lastShown(), row, 1, foreground, background);
    return foreground;
  }
  Color backgroundAt(int row) const {
    Color foreground, background;
    cellColors(lastShown(), row, 1, foreground, background);
    return background;
  }
};

TEST_F(AuthorLoopTest, WarningsAfterOneCompileAreToldInYellow) {
  configure("./");
  level("w.map", warningMap);
  ASSERT_TRUE(startUp(app));
  runKeys({keyEnter});
  EXPECT_EQ(trimmedRow(lastShown(), 37), "Compiled with warnings: ./w.map  <F5> Show output");
  EXPECT_EQ(inkAt(37), colorYellow);
  ASSERT_EQ(app.batch.compiles.records.size(), 1u);
  EXPECT_EQ(app.batch.compiles.records[0].warnings, 1u);
}

// The compiler's lines name the level: a name that holds a warning word warns of nothing.
TEST_F(AuthorLoopTest, ALevelNamedWithAWarningWordCompilesWithoutWarnings) {
  configure("levels/");
  level("levels/missing_piece.map", goodMap);
  level("levels/trial-and-error.map", goodMap);
  level("levels/unknown-cannot-failed.map", warningMap);
  ASSERT_TRUE(startUp(app));
  runKeys({keyF2});
  EXPECT_EQ(trimmedRow(lastShown(), 37),
            "3 compiled; 1 of 3 compiles printed warnings  <F5> Show output");
  const CompileRecords& records = app.batch.compiles.records;
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].warnings, 0u) << records[0].mapPath;
  EXPECT_EQ(records[1].warnings, 0u) << records[1].mapPath;
  EXPECT_EQ(records[2].warnings, 1u) << records[2].mapPath;
}

TEST_F(AuthorLoopTest, TheEmptyListShowsTheSetsBelowItThatFit) {
  configure("levels/");
  writeTree();
  ASSERT_TRUE(startUp(app));
  runKeys({});
  const auto& page = lastShown();
  EXPECT_EQ(trimmedRow(page, 9),
            "easy/                       2 maps        1 outdated or never compiled");
  EXPECT_EQ(
      trimmedRow(page, 10),
      "hard/                       4 maps        4 outdated or never compiled");  // extra/ too
  EXPECT_EQ(trimmedRow(page, 11), "");  // no maps in empty/, .hidden/ is hidden
  EXPECT_EQ(trimmedRow(page, 34),
            "2 level sets below: type a set's name and / to enter it; <F8> compiles all that is "
            "outdated");
  EXPECT_EQ(trimmedRow(page, 35),
            "No map files exist. Adjust your filter, or make a new level/hole.");
}

// A set's name is a directory's: a tab in it shows as its glyph, the columns stay in place.
TEST_F(AuthorLoopTest, AControlByteInASetsNameShowsAsItsGlyph) {
  configure("levels/");
  level("levels/e\tz/a.map", goodMap);
  ASSERT_TRUE(startUp(app));
  runKeys({});
  EXPECT_EQ(trimmedRow(lastShown(), 9),
            "e\tz/                        1 map         1 outdated or never compiled");
}

TEST_F(AuthorLoopTest, TheSetRowsFollowTheFilterAndGoOnceMapsAreListed) {
  configure("levels/");
  writeTree();
  level("levels/easy/x/only.map", goodMap, mapTime + 60);
  ASSERT_TRUE(startUp(app));
  type("h");
  runKeys({});
  EXPECT_EQ(trimmedRow(lastShown(), 9).substr(0, 5), "hard/");
  EXPECT_EQ(trimmedRow(lastShown(), 10), "");
  type("ard/");
  runKeys({});
  EXPECT_EQ(trimmedRow(lastShown(), 34), "3 map files found");  // its own maps: no set rows
  press(keyBackspace);
  for (int i = 0; i < 4; ++i) press(keyBackspace);
  type("easy/x");
  runKeys({});  // "levels/easy/x" matches no map, but easy/ has maps of its own: no sets
  EXPECT_EQ(trimmedRow(lastShown(), 9), "");
  EXPECT_EQ(trimmedRow(lastShown(), 34), "");
}

// Up and Down move the highlight over the set rows, Enter enters the selected set; the list
// scrolls past its 25 rows and the count row tells every set there is.
TEST_F(AuthorLoopTest, TheSetRowsAreSelectedAndEnteredByKey) {
  configure("levels/");
  writeTree();
  ASSERT_TRUE(startUp(app));
  runKeys({});
  EXPECT_EQ(backgroundAt(9), colorNavy);  // the first set, as the first level row
  EXPECT_EQ(backgroundAt(10), colorBlack);
  runKeys({keyDown, keyDown, keyDown});  // no further than the last set
  EXPECT_EQ(backgroundAt(9), colorBlack);
  EXPECT_EQ(backgroundAt(10), colorNavy);
  runKeys({keyUp, keyDown, keyEnter});
  EXPECT_EQ(app.filter, "levels/hard/");
  EXPECT_EQ(trimmedRow(lastShown(), 34), "3 map files found");
  EXPECT_EQ(app.selectedIndex, 1u);
  EXPECT_TRUE(compileLog().empty());  // Enter entered, it compiled nothing
}

TEST_F(AuthorLoopTest, TheCountRowTellsEverySetAndTheRowsFollowTheSelection) {
  configure("levels/");
  for (int i = 10; i < 40; ++i) level("levels/s" + std::to_string(i) + "/a.map", goodMap);
  ASSERT_TRUE(startUp(app));
  runKeys({});
  EXPECT_EQ(trimmedRow(lastShown(), 34).substr(0, 24), "30 level sets below: typ");
  EXPECT_EQ(trimmedRow(lastShown(), 33).substr(0, 4), "s34/");
  std::vector<Key> keys(29, keyDown);
  runKeys(keys);
  EXPECT_EQ(trimmedRow(lastShown(), 9).substr(0, 4), "s15/");
  EXPECT_EQ(trimmedRow(lastShown(), 33).substr(0, 4), "s39/");
  EXPECT_EQ(backgroundAt(33), colorNavy);
  runKeys({keyEnter});
  EXPECT_EQ(app.filter, "levels/s39/");
}

// Ctrl+C stops the reading of the sets: the page shows those found, and the next pass goes on.
TEST_F(AuthorLoopTest, CtrlCStopsTheReadingOfTheSets) {
  configure("levels/");
  for (int i = 100; i < 300; ++i) level("levels/s" + std::to_string(i) + "/a.map", goodMap);
  ASSERT_TRUE(startUp(app));
  runKeys({keyCtrlC});
  const std::string stopped = trimmedRow(lastShown(), 34);
  EXPECT_NE(stopped.find(" level sets found before the reading was stopped"), std::string::npos)
      << stopped;
  runKeys({});
  EXPECT_EQ(trimmedRow(lastShown(), 34).substr(0, 24), "200 level sets below: ty");
}

struct F8Test : AuthorLoopTest, ::testing::WithParamInterface<unsigned> {};

TEST_P(F8Test, CompilesWhatIsOutdatedInTheWholeTreeAsOneBatch) {
  configure("levels/");
  writeTree();
  level("levels/top.map", goodMap, mapTime + 60);  // the directory's own, up to date
  ASSERT_TRUE(startUp(app));
  app.batch.jobs = GetParam();
  runKeys({keyF8});
  const std::vector<std::string> expected{
      logLine("levels/easy/b.map"), logLine("levels/hard/c.map"), logLine("levels/hard/d.map"),
      logLine("levels/hard/e.map"), logLine("levels/hard/extra/f.map")};
  std::vector<std::string> log = compileLog();
  if (GetParam() > 1) std::sort(log.begin(), log.end());  // started in order, logged as they ran
  EXPECT_EQ(log, expected);
  std::vector<std::string> recorded;
  for (const CompileRecord& record : app.batch.compiles.records) recorded.push_back(record.mapPath);
  EXPECT_EQ(recorded,
            (std::vector<std::string>{"levels/easy/b.map", "levels/hard/c.map", "levels/hard/d.map",
                                      "levels/hard/e.map", "levels/hard/extra/f.map"}));
  EXPECT_EQ(trimmedRow(lastShown(), 37),
            "1 of 5 compiles failed; 1 of 5 compiles printed warnings  <F5> Show output");
  EXPECT_EQ(inkAt(37), colorLightRed);
  EXPECT_FALSE(pathExists(levels + "/.hidden/g.sol"));
  EXPECT_TRUE(pathExists(levels + "/hard/extra/f.sol"));
}

INSTANTIATE_TEST_SUITE_P(OneAndFourAtOnce, F8Test, ::testing::Values(1u, 4u));

// A set that is a link to a directory is compiled by F8 and counted on its row; a link that
// loops back is walked once.
TEST_F(AuthorLoopTest, F8AndTheSetRowsTakeALinkedSetAndWalkALoopOnce) {
  configure("levels/");
  level("store/own/a.map", goodMap);
  level("levels/plain/b.map", goodMap, mapTime + 60);
  ASSERT_EQ(symlink("../store/own", (levels + "/linked").c_str()), 0);
  ASSERT_EQ(symlink("..", (levels + "/plain/up").c_str()), 0);
  ASSERT_TRUE(startUp(app));
  runKeys({});
  EXPECT_EQ(trimmedRow(lastShown(), 9),
            "linked/                     1 map         1 outdated or never compiled");
  runKeys({keyF8});
  EXPECT_EQ(compileLog(), std::vector<std::string>{logLine("levels/linked/a.map")});
  EXPECT_TRUE(pathExists(gameDir + "/store/own/a.sol"));
}

TEST_F(AuthorLoopTest, F8WithNothingOutdatedCompilesNothing) {
  configure("levels/");
  level("levels/easy/a.map", goodMap, mapTime + 60);
  ASSERT_TRUE(startUp(app));
  runKeys({keyF8});
  EXPECT_TRUE(compileLog().empty());
  EXPECT_EQ(trimmedRow(lastShown(), 37), "Nothing to compile: all 1 level is up to date");
}

// The stand-in game: a script that notes its directory, its arguments and its pid.
struct PlayTest : AuthorLoopTest {
  std::string game, gameLog;

  void SetUp() override {
    AuthorLoopTest::SetUp();
    game = root + "/game.sh";
    gameLog = root + "/game.log";
    writeFile(game, "#!/bin/sh\necho \"$$|$PWD|$*\" >> '" + gameLog + "'\n");
    chmod(game.c_str(), 0755);
    configure("./");
  }
  void writePlayIni(const std::string& line) { writeFile(startDir + "/play.ini", line + "\r\n"); }

  // The game's line, once it has written it whole; ten seconds at most.
  std::string awaitGame() const {
    std::string line;
    for (int i = 0; i < 1000; ++i) {
      line = pathExists(gameLog) ? readFile(gameLog) : "";
      if (!line.empty() && line.back() == '\n') break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }
  std::string realGameDir() const { return std::filesystem::canonical(gameDir).string(); }
};

TEST_F(PlayTest, AnUpToDateLevelPlaysAtOnceInTheCompilerDirectoryAndIsReaped) {
  level("m01.map", goodMap, mapTime + 60);
  writePlayIni("\"" + game + "\" --level {} --fast");
  ASSERT_TRUE(startUp(app));
  runKeys({keyF7});
  EXPECT_TRUE(compileLog().empty());
  const std::string line = awaitGame();
  const size_t bar = line.find('|');
  ASSERT_NE(bar, std::string::npos) << line;
  EXPECT_EQ(line.substr(bar + 1), realGameDir() + "|--level " + realGameDir() + "/m01.sol --fast");
  EXPECT_EQ(trimmedRow(lastShown(), 37), "Playing ./m01.sol");
  EXPECT_EQ(inkAt(37), colorGreen);
  const std::string proc = "/proc/" + line.substr(0, bar);
  for (int i = 0; i < 500 && pathExists(proc); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(pathExists(proc)) << "the ended game was left a zombie";
}

// A game still running when a compile ends, or when bakeUI ends its compilers, plays on: it is
// none of what a compile left behind.
TEST_F(PlayTest, AGameOutlivesTheCompilesAfterItAndTheEndOfBakeUI) {
  writeFile(game, "#!/bin/sh\necho \"$$|$PWD|$*\" >> '" + gameLog + "'\nexec sleep 30\n");
  level("m01.map", goodMap, mapTime + 60);
  level("m02.map", goodMap);
  writePlayIni(game);
  ASSERT_TRUE(startUp(app));
  runKeys({keyF7});
  const std::string line = awaitGame();
  const pid_t pid = pid_t(std::stol(line.substr(0, line.find('|'))));
  runKeys({keyDown, keyEnter});  // a compile ends, and with it what it left is swept
  ASSERT_EQ(compileLog().size(), 1u);
  EXPECT_EQ(kill(pid, 0), 0) << "the game was ended with the compile";
  endAllChildGroups(100);
  EXPECT_EQ(kill(pid, 0), 0) << "the game was ended with bakeUI's compilers";
  kill(pid, SIGKILL);
}

// A game that puts a child in a session of its own and ends (as `setsid -f` does) leaves that
// child playing on through the compiles after it: it never came from a compile.
TEST_F(PlayTest, WhatAGameStartsInASessionOfItsOwnOutlivesTheNextCompile) {
  const std::string pidFile = root + "/session.pid";
  writeFile(game, "#!/bin/sh\necho \"$$|$PWD|$*\" >> '" + gameLog +
                      "'\nsetsid -f sh -c 'echo $$ > \"$0\"; exec sleep 30' '" + pidFile + "'\n");
  level("m01.map", goodMap, mapTime + 60);
  level("m02.map", goodMap);
  writePlayIni(game);
  ASSERT_TRUE(startUp(app));
  runKeys({keyDown, keyEnter, keyUp});  // a compile first: bakeUI is the reaper from then on
  runKeys({keyF7});
  const std::string line = awaitGame();
  ASSERT_TRUE(endsSoon(pid_t(std::stol(line.substr(0, line.find('|'))))));
  const std::vector<pid_t> session = awaitPids(pidFile, 1);
  ASSERT_EQ(session.size(), 1u);
  runKeys({keyDown, keyEnter});
  ASSERT_EQ(compileLog().size(), 2u);
  EXPECT_FALSE(processEnded(session[0])) << "the game's own session was swept with the compile";
  endAllChildGroups(100);
  EXPECT_FALSE(processEnded(session[0])) << "the game's own session was ended with bakeUI";
  kill(session[0], SIGKILL);
}

TEST_F(PlayTest, ANeverCompiledLevelIsCompiledFirstAndThePathAppended) {
  level("m01.map", goodMap);
  writePlayIni(game);
  ASSERT_TRUE(startUp(app));
  runKeys({keyF7});
  EXPECT_EQ(compileLog(), std::vector<std::string>{logLine("./m01.map")});
  const std::string line = awaitGame();
  EXPECT_EQ(line.substr(line.find('|') + 1), realGameDir() + "|" + realGameDir() + "/m01.sol");
}

// The compiler strips only a lower-case ".map": X.MAP compiles to X.MAP.sol, and that file is
// what the row dates, F3 judges and F7 plays.
TEST_F(PlayTest, AMapNamedInCapitalsHasTheCompiledFileTheCompilerWrites) {
  level("X.MAP", goodMap);
  level("y.map", goodMap);
  writePlayIni(game);
  ASSERT_TRUE(startUp(app));
  runKeys({keyF7});
  EXPECT_EQ(compileLog(), std::vector<std::string>{logLine("./X.MAP")});
  EXPECT_TRUE(pathExists(gameDir + "/X.MAP.sol"));
  const std::string line = awaitGame();
  EXPECT_EQ(line.substr(line.find('|') + 1), realGameDir() + "|" + realGameDir() + "/X.MAP.sol");
  runKeys({keyF3});
  EXPECT_EQ(compileLog().size(), 2u);  // y.map only
  EXPECT_EQ(trimmedRow(lastShown(), 9).substr(77), "Level up-to-date");
  EXPECT_EQ(trimmedRow(lastShown(), 10).substr(77), "Level up-to-date");
}

// Saved 0.8 s after its compile, in the same second: outdated, so compiled before it is played.
TEST_F(PlayTest, ALevelSavedInTheSecondOfItsCompileIsCompiledFirst) {
  level("m01.map", goodMap, mapTime);
  writeFile(gameDir + "/m01.sol", "SOL\n", mapTime, 100000000);
  setFileTime(gameDir + "/m01.map", mapTime, 900000000);
  writePlayIni(game);
  ASSERT_TRUE(startUp(app));
  runKeys({keyF7});
  EXPECT_EQ(compileLog(), std::vector<std::string>{logLine("./m01.map")});
  awaitGame();
}

TEST_F(PlayTest, AFailingCompileShowsItsFailureAndDoesNotPlay) {
  level("m01.map", failingMap, mapTime - 60);
  writePlayIni(game);
  ASSERT_TRUE(startUp(app));
  runKeys({keyF7});
  EXPECT_EQ(compileLog().size(), 1u);
  EXPECT_EQ(trimmedRow(lastShown(), 37),
            "Compile failed: ./m01.map (exit status 1)  <F5> Show output");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(pathExists(gameLog));
}

TEST_F(PlayTest, WithoutPlayIniTheCommandIsAskedForAndSaved) {
  level("m01.map", goodMap, mapTime + 60);
  ASSERT_TRUE(startUp(app));
  press(keyF7);
  type(game + " -l {}\r");
  runKeys({});
  EXPECT_EQ(readFile(startDir + "/play.ini"), game + " -l {}\r\n");
  EXPECT_NE(awaitGame().find("|-l " + realGameDir() + "/m01.sol"), std::string::npos);
}

TEST_F(PlayTest, AnEmptyAnswerWritesNothingAndPlaysNothing) {
  level("m01.map", goodMap, mapTime + 60);
  ASSERT_TRUE(startUp(app));
  press(keyF7);
  press(keyEnter);
  runKeys({});
  EXPECT_FALSE(pathExists(startDir + "/play.ini"));
  EXPECT_EQ(trimmedRow(lastShown(), 37), "");
}

TEST_F(PlayTest, AGameThatCannotStartSaysWhy) {
  level("m01.map", goodMap, mapTime + 60);
  writePlayIni(root + "/no-such-game --level {}");
  ASSERT_TRUE(startUp(app));
  runKeys({keyF7});
  EXPECT_EQ(trimmedRow(lastShown(), 37),
            "Cannot play ./m01.sol: " + root + "/no-such-game: No such file or directory");
  EXPECT_EQ(inkAt(37), colorLightRed);
}

// A play.ini no one typed: a line of gigabytes (a sparse file) or of millions of "{}" is refused
// after its first 64 KB, told, and nothing is asked, written or played.
TEST_F(PlayTest, APlayIniLineLongerThan64KBIsRefusedAndTold) {
  level("m01.map", goodMap, mapTime + 60);
  const std::string playIni = startDir + "/play.ini";
  const struct {
    const char* name;
    void (*make)(const std::string& path, const std::string& game);
  } cases[] = {
      {"4 GB of holes",
       [](const std::string& path, const std::string&) {
         writeFile(path, "");
         ASSERT_EQ(truncate(path.c_str(), off_t(4) << 30), 0);
       }},
      {"five million {}",
       [](const std::string& path, const std::string& game) {
         std::string line = game + " ";
         for (int i = 0; i < 5000000; ++i) line += "{}";
         writeFile(path, line + "\r\n");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(playIni, game);
    const auto sizeBefore = std::filesystem::file_size(playIni);
    app = App{};
    ASSERT_EQ(chdir(startDir.c_str()), 0);
    ASSERT_TRUE(startUp(app));
    runKeys({keyF7});
    EXPECT_EQ(trimmedRow(lastShown(), 37), "play.ini has a line longer than 64 KB; not read");
    EXPECT_EQ(std::filesystem::file_size(playIni), sizeBefore);
    closeScreen();
    window.presented.clear();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(pathExists(gameLog));
}
