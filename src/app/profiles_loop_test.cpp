// Profiles in the author's loop: the compiler's options, F10's round, the deploy copy F7 plays,
// F9's editor, and F5's problem list after a batch, with stand-ins for the compiler, the game
// and the editor that note what they were given.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "app/command_loop.h"
#include "app/start/startup.h"
#include "testing/app_test.h"

static const std::string goodMap = "{\n\"classname\" \"worldspawn\"\n}\n";
static const std::string warningMap =
    "{\n\"classname\" \"worldspawn\"\n\"m\" \"mtrl/missing_x\"\n}\n";
static const std::string failingMap = "{\n\"classname\" \"worldspawn\"\n";

struct ProfilesLoopTest : AppTest {
  time_t mapTime = time(nullptr) - 3600;
  std::string game, editor, programLog;

  void SetUp() override {
    AppTest::SetUp();
    game = root + "/game.sh";
    editor = root + "/editor.sh";
    programLog = root + "/programs.log";
    for (const std::string& program : {game, editor}) {
      const std::string name = program == game ? "game" : "editor";
      writeFile(program, "#!/bin/sh\necho \"" + name + "|$*\" >> '" + programLog + "'\n");
      chmod(program.c_str(), 0755);
    }
  }
  void level(const std::string& path, const std::string& content, time_t compiledAt = 0) {
    writeLevel(path, content, mapTime, compiledAt);
  }
  void writeProfiles(const std::string& content) { writeFile(startDir + "/profiles.ini", content); }
  void runKeys(const std::vector<Key>& keys) {
    for (const Key& key : keys) press(key);
    press(keyEscape);
    EXPECT_EQ(runCommandLoop(app), 0);
  }
  // The stand-in programs' lines, once count of them are written whole; ten seconds at most.
  std::vector<std::string> awaitPrograms(size_t count) const {
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) {
      lines.clear();
      const std::string text = pathExists(programLog) ? readFile(programLog) : "";
      for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
  }
  // Each presented page's row, where it differs from the page before.
  std::vector<std::string> rowHistory(int row) const {
    std::vector<std::string> rows;
    for (const auto& page : window.presented) {
      const std::string text = trimmedRow(page, row);
      if (rows.empty() || rows.back() != text) rows.push_back(text);
    }
    return rows;
  }
  std::string realGameDir() const { return std::filesystem::canonical(gameDir).string(); }
};

TEST_F(ProfilesLoopTest, TheProfilesOptionsFollowDataAndF10GoesRound) {
  configure("./");
  level("m01.map", goodMap);
  writeProfiles(
      "[debug]\noptions = --debug\njobs = 2\ndeploy = data/mine\n"
      "[csv]\n# the spreadsheet\noptions = --csv --debug\n");
  ASSERT_TRUE(startUp(app));
  runKeys({keyEnter, keyF10, keyEnter, keyF10, keyEnter});
  EXPECT_EQ(compileLog(), (std::vector<std::string>{
                              "[bake.exe] [./m01.map] [data] [--debug]",
                              "[bake.exe] [./m01.map] [data] [--csv] [--debug]",
                              "[bake.exe] [./m01.map] [data] [--debug]",
                          }));
  EXPECT_EQ(rowHistory(5), (std::vector<std::string>{
                               "",
                               "Profile 1 of 2: debug  options --debug  jobs 2  deploy data/mine  "
                               "<F10> Next",
                               "Profile 2 of 2: csv  options --csv --debug  jobs 1  deploy none  "
                               "<F10> Next",
                               "Profile 1 of 2: debug  options --debug  jobs 2  deploy data/mine  "
                               "<F10> Next",
                           }));
  EXPECT_EQ(app.batch.jobs, 2u);
  const std::vector<std::string> told = rowHistory(37);
  EXPECT_NE(std::find(told.begin(), told.end(), "Profile csv is active"), told.end());
}

TEST_F(ProfilesLoopTest, WithoutProfilesIniAllIsAsBefore) {
  configure("./");
  level("m01.map", goodMap);
  ASSERT_TRUE(startUp(app));
  app.batch.jobs = 3;  // as -j 3 set it
  runKeys({keyEnter, keyF10, keyF9});
  EXPECT_EQ(compileLog(), (std::vector<std::string>{"[bake.exe] [./m01.map] [data]"}));
  EXPECT_EQ(rowHistory(5), (std::vector<std::string>{""}));
  EXPECT_EQ(app.batch.jobs, 3u);
  const std::vector<std::string> told = rowHistory(37);
  EXPECT_NE(std::find(told.begin(), told.end(),
                      "No profiles: put them in profiles.ini beside bakeUI.ini (see the README)"),
            told.end());
  EXPECT_EQ(told.back(), "No editor: give the profile an edit command in profiles.ini, {} the map");
  EXPECT_FALSE(pathExists(gameDir + "/data"));
}

// The README's layout: levels kept beside the game, outside its data directory, deployed into
// it after each successful compile; F7 plays the deployed copy.
TEST_F(ProfilesLoopTest, F7PlaysTheCopyDeployedIntoTheGamesDataDirectory) {
  configure("../mylevels/");
  const std::string mylevels = root + "/mylevels";
  std::filesystem::create_directory(mylevels);
  writeFile(mylevels + "/m01.map", goodMap, mapTime);
  writeFile(mylevels + "/m02.map", failingMap, mapTime);
  writeProfiles("[play]\ndeploy = data/mine\nplay = \"" + game + "\" --level {}\n");
  ASSERT_TRUE(startUp(app));
  runKeys({keyF7});
  ASSERT_EQ(awaitPrograms(1),
            (std::vector<std::string>{"game|--level " + realGameDir() + "/data/mine/m01.sol"}));
  EXPECT_EQ(readFile(gameDir + "/data/mine/m01.sol"), readFile(mylevels + "/m01.sol"));
  // A failed compile deploys nothing; a level compiled before is deployed again when played.
  std::filesystem::remove(gameDir + "/data/mine/m01.sol");
  runKeys({keyDown, keyEnter});
  EXPECT_EQ(dirNames(gameDir + "/data/mine"), std::set<std::string>{});
  runKeys({keyUp, keyF7});
  EXPECT_EQ(awaitPrograms(2).size(), 2u);
  EXPECT_TRUE(pathExists(gameDir + "/data/mine/m01.sol"));
  EXPECT_EQ(compileLog().size(), 2u);  // m01 was up to date: played without a compile
}

// The copy is reached by the selected row's name in the directory shown: a directory whose
// name ends in a backslash, listed as the filter, still deploys an up-to-date level.
TEST_F(ProfilesLoopTest, F7DeploysByTheRowsNameWhereTheFilterEndsInABackslash) {
  configure("lv\\");
  level("lv\\/m01.map", goodMap, mapTime + 60);
  writeProfiles("[play]\ndeploy = data/mine\nplay = \"" + game + "\" {}\n");
  ASSERT_TRUE(startUp(app));
  runKeys({keyF7});
  EXPECT_TRUE(compileLog().empty());  // up to date: played as it is
  ASSERT_EQ(awaitPrograms(1),
            (std::vector<std::string>{"game|" + realGameDir() + "/data/mine/m01.sol"}));
  EXPECT_EQ(readFile(gameDir + "/data/mine/m01.sol"), "SOL\n");
}

TEST_F(ProfilesLoopTest, ADeployThatCannotBeMadeIsToldInRed) {
  configure("./");
  level("m01.map", goodMap);
  writeFile(gameDir + "/data", "a file where the directory would go\n");
  writeProfiles("[p]\ndeploy = data/mine\n");
  ASSERT_TRUE(startUp(app));
  runKeys({keyEnter});
  const std::vector<std::string> told = rowHistory(37);
  EXPECT_NE(std::find_if(told.begin(), told.end(),
                         [](const std::string& row) {
                           return row.starts_with("Not deployed: ./m01.map (no directory: ");
                         }),
            told.end())
      << ::testing::PrintToString(told);
}

TEST_F(ProfilesLoopTest, F9OpensTheSelectedMapInTheEditorByItsAbsolutePath) {
  configure("./");
  level("m01.map", goodMap);
  level("m02.map", goodMap);
  writeProfiles("[e]\nedit = \"" + editor + "\" -n {} --here\n");
  ASSERT_TRUE(startUp(app));
  runKeys({keyDown, keyF9});
  EXPECT_EQ(awaitPrograms(1),
            (std::vector<std::string>{"editor|-n " + realGameDir() + "/m02.map --here"}));
  EXPECT_EQ(rowHistory(37).back(), "Editing ./m02.map");
  EXPECT_TRUE(compileLog().empty());
}

// Two failures and two warned compiles: F5 opens on their list, Enter on a row opens its
// compile's output, Escape comes back to the list and Escape again to the browser; F9 there
// edits the row's map.
TEST_F(ProfilesLoopTest, F5AfterABatchWithProblemsOpensOnTheirList) {
  configure("./");
  level("a.map", goodMap);
  level("b.map", failingMap);
  level("c.map", warningMap);
  level("d.map", failingMap);
  level("e.map", warningMap);
  writeProfiles("[e]\nedit = " + editor + "\n");
  ASSERT_TRUE(startUp(app));
  runKeys({keyF8, keyF5, keyDown, keyEnter, keyEscape, keyDown, keyDown, keyF9, keyEscape});
  ASSERT_EQ(compileLog().size(), 5u);
  const std::vector<std::string> firstRows = rowHistory(1);
  const auto list = std::find(firstRows.begin(), firstRows.end(),
                              "Problems of the last batch: 2 failed, 2 lines reporting trouble, "
                              "5 compiled");
  ASSERT_NE(list, firstRows.end());
  ASSERT_GE(firstRows.end() - list, 4);
  EXPECT_TRUE(list[1].starts_with("./d.map  exit status 1")) << list[1];
  EXPECT_EQ(list[2], list[0]);
  EXPECT_NE(list[3].find("(bakeUI)"), std::string::npos) << list[3];  // the browser's header
  EXPECT_EQ(awaitPrograms(1), (std::vector<std::string>{"editor|" + realGameDir() + "/e.map"}));
  const std::vector<std::string> rows = rowHistory(2);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "./b.map: failed, exit status 1"), rows.end());
}

TEST_F(ProfilesLoopTest, F5AfterOneCompileOrACleanBatchOpensTheOutputAsBefore) {
  configure("./");
  level("a.map", goodMap);
  level("b.map", warningMap);
  ASSERT_TRUE(startUp(app));
  runKeys({keyDown, keyEnter, keyF5, keyEscape});  // one compile, with a warning
  type("a");
  runKeys({keyF2, keyF5, keyEscape});  // a batch of a.map alone
  ASSERT_EQ(compileLog().size(), 2u);
  for (const std::string& row : rowHistory(1)) EXPECT_FALSE(row.starts_with("Problems")) << row;
}

TEST_F(ProfilesLoopTest, ABrokenProfilesIniIsToldAndItsProfileRunsWithoutTheBrokenLine) {
  configure("./");
  level("m01.map", goodMap);
  writeProfiles("[a]\nopts = --csv\noptions = --debug\n");
  ASSERT_TRUE(startUp(app));
  runKeys({keyDown, keyEnter});
  const std::vector<std::string> told = rowHistory(37);
  EXPECT_NE(std::find(told.begin(), told.end(),
                      "profiles.ini line 2: unknown key \"opts\" (options, jobs, deploy, play or "
                      "edit); left out"),
            told.end());
  EXPECT_EQ(compileLog(), (std::vector<std::string>{"[bake.exe] [./m01.map] [data] [--debug]"}));
}

TEST_F(ProfilesLoopTest, ProfileChoosesTheOneActiveAtStart) {
  configure("./");
  writeProfiles("[a]\n[b]\noptions = --csv\n");
  app.profileAsked = "b";
  ASSERT_TRUE(startUp(app));
  runKeys({});
  EXPECT_TRUE(rowHistory(5).back().starts_with("Profile 2 of 2: b  options --csv"));
  app = App{};
  ASSERT_EQ(chdir(startDir.c_str()), 0);
  app.profileAsked = "c";
  ASSERT_TRUE(startUp(app));
  runKeys({});
  const std::vector<std::string> told = rowHistory(37);
  EXPECT_NE(std::find(told.begin(), told.end(), "profiles.ini has no profile [c]; the first is"),
            told.end())
      << ::testing::PrintToString(told);
}
